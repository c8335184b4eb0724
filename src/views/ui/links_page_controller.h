#pragma once

#include <QObject>

#include <functional>

class LinkListModel;
class MainPages;
class MainWindowActions;
class QPushButton;
class QTreeView;
class TSQLiteDatabase;

/// The Links page: the list of links kept to open later, with a check box each, and the four
/// buttons of the Links actions under it. Addresses leave only through `OpenInBrowser`; more
/// than `kLinksOpenedWithoutAsking` of them at once only after the user agreed. Database errors
/// of what the user triggers are shown in a message box; those of the public calls reach the
/// caller. Main thread only.
class LinksPageController : public QObject {
    Q_OBJECT
public:
    /// Asks whether to open that many links at once; the default asks with `AskUser`.
    using ManyLinksQuestion = std::function<bool(int count)>;

    /// Replaces the model of `MainPages::LinksList()` and puts the buttons under it. `actions`
    /// may be null where there is no main window (tests); the buttons then call the operations
    /// directly.
    LinksPageController(TSQLiteDatabase* db, MainPages* pages, MainWindowActions* actions,
                        QObject* parent);

    /// Refills the list from the database; check states not saved are lost.
    void FillLinkList();
    /// Writes the check boxes shown to the database.
    void SaveLinkChecks();
    void SelectAll();
    void DeselectAll();
    /// Hands every checked address, in list order, to `OpenInBrowser`; the rows stay checked.
    void OpenSelected();
    /// Removes the checked rows and refills the list.
    void DeleteSelected();

    void SetManyLinksQuestion(ManyLinksQuestion question) { m_ask = std::move(question); }
    [[nodiscard]] LinkListModel* Model() const { return m_model; }
    [[nodiscard]] QTreeView* View() const;

private:
    void Guarded(const std::function<void()>& work);

    TSQLiteDatabase* m_db;
    MainPages* m_pages;
    LinkListModel* m_model = nullptr;
    ManyLinksQuestion m_ask;
};
