#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QTimer>

#include <functional>

class EmbeddedBrowser;
class ListModel;
class MainPages;
class QItemSelection;
class QTreeView;

/// Puts `model` on `view` in place of the placeholder model the pages built it with, and lays
/// the view out by the model's column table: fixed widths, hidden columns, whole rows selected
/// in `mode`, no editing. With `keepWidths` the other columns keep the widths the placeholder
/// had (the stored ones the pages restored).
void PutListModel(QTreeView* view, ListModel* model, QAbstractItemView::SelectionMode mode,
                  bool keepWidths = false);

/// What the Feeds, Folders, News bins and Search pages share: the failure box of what the user
/// triggered, the item list's selection (which row a change shows, select all without showing
/// anything), the browser's no-message page and the read countdown of a shown item. A page
/// derives from it and adds its own lists, header and actions. Main thread only.
class ReadingPage : public QObject {
    Q_OBJECT
public:
    /// The read countdown of a shown item.
    static constexpr int kMarkAsReadMs = 1000;

    /// Starts the read countdown for `key`; a countdown already running goes on, and the key
    /// pending when it ends is marked.
    void StartReadCountdown(int key);
    [[nodiscard]] bool MarkAsReadRunning() const { return m_readCountdown.isActive(); }

protected:
    /// `pages` gives the window failures are shown over; `browser` may be null.
    ReadingPage(MainPages* pages, EmbeddedBrowser* browser, QObject* parent);

    /// Runs what the user triggered; a database failure is shown instead of ending the loop.
    void Guarded(const std::function<void()>& work);
    /// Calls `changed` (guarded) whenever the selection of `view` changes.
    void OnSelectionChanged(
        QTreeView* view,
        std::function<void(const QItemSelection& selected, const QItemSelection& deselected)>
            changed);

    /// Selects, focuses and scrolls to a row of `view`, which runs its selection handling.
    static void SelectRow(QTreeView* view, int row);
    /// Selects every row of `view` without showing any of them.
    void SelectAllRows(QTreeView* view);
    /// The row a selection change shows: the focused one when it is among `selected` (Shift
    /// selects several at once), else the last selected. Invalid while selecting all.
    [[nodiscard]] QModelIndex ShownIndex(const QTreeView* view,
                                         const QItemSelection& selected) const;
    /// The row key of `index`, 0 for none.
    [[nodiscard]] static int KeyOf(const QModelIndex& index);

    /// Shows the no-message page in the browser, when there is one.
    void ShowNoMessagePage();
    [[nodiscard]] EmbeddedBrowser* Browser() const { return m_browser; }
    [[nodiscard]] MainPages* Pages() const { return m_pages; }

    /// The key the countdown marks when it ends, 0 before any.
    [[nodiscard]] int PendingReadKey() const { return m_pendingReadKey; }
    /// Ends the countdown; it runs again with the next shown item.
    void StopReadCountdown() { m_readCountdown.stop(); }
    /// The countdown ended: mark `PendingReadKey()` or, where that cannot be done now, leave
    /// the countdown running to try again a second later.
    virtual void OnReadCountdownElapsed() {}

private:
    MainPages* m_pages;
    EmbeddedBrowser* m_browser;
    QTimer m_readCountdown;
    int m_pendingReadKey = 0;
    bool m_selectingAll = false;
};
