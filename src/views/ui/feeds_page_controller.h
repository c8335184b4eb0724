#pragma once

#include "views/html_pages.h"
#include "views/item_list_query.h"
#include "views/ui/reading_page.h"

#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class EmbeddedBrowser;
class FeedHeaderPanel;
class FeedListModel;
class ItemEvents;
class ItemListModel;
class MainPages;
class MainWindowActions;
class QComboBox;
class QItemSelection;
class QTabWidget;
class QTreeView;
class TLongProcessForm;
class TSQLiteDatabase;

/// The reading side of the Feeds page: the group selector and the feed list on the left, the
/// feed header, the item filter and the item list above the browsers, and the two pages
/// (feed newspaper, item) in the browser tab set. It fills the views from the core's list
/// functions, writes back what the user changes (selected group, per-feed filter, sort order,
/// position and column widths), marks a shown item read after its countdown, and routes the
/// links clicked in its two browsers.
///
/// Pages are loaded one after the other without blocking: choosing a feed shows the remembered
/// item's page first and the newspaper once that page is complete, or after `kPageWaitMs` when
/// it never reports completion. The item's read countdown starts at the same moment.
///
/// Created by the main window once the database is open and the language loaded; it replaces
/// the models of `MainPages::FeedList()` and `FeedItemList()`, which keep their roles (context
/// menus, saved column widths). Database errors of what the user triggers are shown in a
/// message box; those of the calls below reach the caller. Main thread only.
class FeedsPageController : public ReadingPage {
    Q_OBJECT
public:
    /// What the controller works with; it owns none of it. `actions`, `browserTabs` and the
    /// browsers may be null where a caller has none (a benchmark of the lists).
    struct Parts {
        TSQLiteDatabase* db = nullptr;
        MainPages* pages = nullptr;
        MainWindowActions* actions = nullptr;
        QTabWidget* browserTabs = nullptr;
        EmbeddedBrowser* newspaperBrowser = nullptr;
        EmbeddedBrowser* itemBrowser = nullptr;
    };

    /// The longest wait for a page to report completion before the next step goes on.
    static constexpr int kPageWaitMs = 3000;

    FeedsPageController(const Parts& parts, QObject* parent);
    ~FeedsPageController() override;

    /// While starting up, filling the feed list selects no feed; the main window's first
    /// check does that (`SelectFirstFeedIfNone`). True from construction.
    void SetStartingUp(bool startingUp) { m_startingUp = startingUp; }

    /// Refills the group selector, restores the stored group and fills the feed list for it.
    void FillGroupSelector();
    /// Shows every stored feed icon beside its feed's title (once, after the database opens).
    void LoadFeedIcons();
    /// Shows the feed's icon as now stored, after a check fetched it anew.
    void ShowFeedIcon(int feedId);
    /// Refills the feed list for the group the selector shows and selects its first feed,
    /// or none while starting up.
    void FillFeedList();
    /// Empties the item list and header and shows the no-message page; the newspaper stays.
    void ShowNoFeedSelected();
    /// The start-up selection: the first feed, unless the user has chosen one already.
    void SelectFirstFeedIfNone();
    /// Selects and focuses a row of the feed list, which loads that feed.
    void SelectFeedRow(int row);
    /// New items were stored for the feed: rewrites its row and, when it is the selected
    /// feed, reloads its item list (keeping filter, order and remembered item) and newspaper.
    void RefreshFeedRow(int feedId);
    /// Another process changed the database: rewrites every feed row (titles and counts) and
    /// reloads the shown feed's items; when feeds came or went, refills the list and keeps
    /// the selected feed selected.
    void RefreshAfterOutsideChange();

    /// The feed of the selected feed row.
    [[nodiscard]] std::optional<int> SelectedFeedId() const;
    /// Loads the selected feed's header, item list and pages.
    void LoadFeedItems();
    /// Selects and focuses a row of the item list, which shows that item.
    void SelectItemRow(int row);
    /// Selects every item without showing any of them.
    void SelectAllItems();
    // Another page showed a feed item (the Search page's results): `StartReadCountdown` marks
    // it read as an item shown here.
    /// A link the user clicked in the newspaper or the item page: an internal link adds its
    /// item to the links list when the page was built from that item (`pageItemIds`; the page
    /// stays), a media link asks for one of the page's `media` to be played or saved, another
    /// address goes to `OpenInBrowser`.
    void HandlePageLink(const QUrl& url, std::span<const int> pageItemIds,
                        const PageMedia& media = {});

    // Item state actions on the shown feed's list; each changes the rows and the feed's counts
    // on screen in place and in the database in one transaction, and announces the change to
    // `ItemEvents`.
    /// Where item changes are announced; null for none.
    void SetItemEvents(ItemEvents* events) { m_itemEvents = events; }
    /// Ctrl+M / Ctrl+U: the selected rows whose icon shows the other state.
    void MarkSelectedItems(bool read);
    /// Ctrl+Shift+M: every row the list shows (so only what the filter lets through).
    void MarkAllItemsRead();
    /// Ctrl+Shift+F: every item of the feed, those the filter hides included.
    void MarkFeedRead();
    /// A colour action on the selected rows.
    void SetSelectedItemsColor(int color);
    /// Delete: when rows are selected and `confirm` says yes, deletes them and reloads the list.
    void DeleteSelectedItems(const std::function<bool()>& confirm);
    /// Alt+N (1) and Alt+P (-1): the neighbouring row of the focused one, shown.
    void MoveToItem(int step);
    /// The next unread item below the focused row; when the list has none, the next feed with
    /// unread items (wrapping around) and its first unread item. False when nothing is unread.
    bool MoveToNextUnread();
    /// Alt+Enter: asks for the focused item's first playable media file to be played. False
    /// when no item is focused or it carries nothing playable.
    bool PlayFocusedItemMedia();
    /// The item ids of the selected rows, top to bottom.
    [[nodiscard]] std::vector<int> SelectedItemIds() const;

    [[nodiscard]] QComboBox* GroupSelector() const { return m_groupSelector; }
    [[nodiscard]] FeedHeaderPanel* Header() const { return m_header; }
    [[nodiscard]] QComboBox* ItemFilterSelector() const;
    [[nodiscard]] FeedListModel* FeedModel() const { return m_feedModel; }
    [[nodiscard]] ItemListModel* ItemModel() const { return m_itemModel; }
    [[nodiscard]] QTreeView* FeedView() const;
    [[nodiscard]] QTreeView* ItemView() const;
    [[nodiscard]] TLongProcessForm* ProgressForm() const { return m_progress.get(); }
    [[nodiscard]] EmbeddedBrowser* NewspaperBrowser() const { return m_parts.newspaperBrowser; }
    [[nodiscard]] EmbeddedBrowser* ItemBrowser() const { return m_parts.itemBrowser; }

    /// The feed whose items the list shows, 0 for none.
    [[nodiscard]] int ShownFeedId() const { return m_shownFeedId; }
    /// Whether the item browser has completed the page asked for last.
    [[nodiscard]] bool ItemPageComplete() const { return m_itemPageComplete; }
    /// Whether a newspaper was asked for and has not completed yet.
    [[nodiscard]] bool NewspaperPending() const { return m_newspaperPending; }
    /// The item the read countdown is for, 0 before any.
    [[nodiscard]] int PendingReadItemId() const { return PendingReadKey(); }

Q_SIGNALS:
    /// An internal link added an item to the links list as link `linkId`.
    void linkAdded(int linkId);
    /// The read countdown marked this item read (other lists showing it follow).
    void itemMarkedRead(int itemId);
    /// A page's media link: play the file, or save it.
    void mediaPlayRequested(const PageMediaFile& file);
    void mediaSaveRequested(const PageMediaFile& file);

protected:
    /// Space at the end of the item page goes on to the next unread item, as readers do.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] int FeedIconSide() const;
    /// The shown feed's icon in its header and on the tabs of its newspaper and item page.
    void ShowShownFeedIcon(const QIcon& icon);
    void BuildWidgets();
    void OnGroupChosen();
    void OnFeedSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnItemSelectionChanged(const QItemSelection& selected);
    void OnColumnClicked(int column);
    void OnFilterChosen(int index);
    void LeaveShownFeed();
    [[nodiscard]] ItemColumnWidths ShownColumnWidths() const;
    /// The feed header's line about unread items the filter does not list.
    void ShowHiddenUnread();
    /// Widths for a feed whose list still has the built-in ones: whole dates, a readable
    /// author; the title column stretches anyway.
    [[nodiscard]] ItemColumnWidths FittedItemColumnWidths(const ItemColumnWidths& stored) const;
    void ShowItemPage(int itemId);
    void AfterItemPage();
    void ShowNoItemPage();
    void RenderNewspaper();
    void OnReadCountdownElapsed() override;

    Parts m_parts;
    ItemEvents* m_itemEvents = nullptr;
    QComboBox* m_groupSelector = nullptr;
    FeedHeaderPanel* m_header = nullptr;
    FeedListModel* m_feedModel = nullptr;
    ItemListModel* m_itemModel = nullptr;
    std::unique_ptr<TLongProcessForm> m_progress;

    QTimer m_itemPageWait;

    bool m_startingUp = true;
    bool m_itemPageComplete = false;
    bool m_waitingForItemPage = false;
    bool m_newspaperWanted = false;
    bool m_newspaperPending = false;
    bool m_renderingNewspaper = false;
    int m_shownFeedId = 0;
    int m_shownItemId = 0;
};
