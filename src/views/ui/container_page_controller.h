#pragma once

#include "views/ui/reading_page.h"

#include <functional>
#include <optional>
#include <vector>

class ContainerListModel;
class CopyListModel;
class EmbeddedBrowser;
class MainPages;
class QItemSelection;
class QLabel;
class QTreeView;
class TSQLiteDatabase;

/// The Folders page or the News bins page: the container list on the left, the header with
/// the container's title and description, the list of its copies and the browser with the
/// selected copy's page. It fills the lists from the core's list functions, writes back what
/// the list remembers (column widths; for bins the position and the sort order), runs the
/// folder read countdown and the item state actions of its page.
///
/// Created by the main window once the database is open and the language loaded; it replaces
/// the models of the page's two lists. Database errors of what the user triggers are shown in
/// a message box; those of the public calls reach the caller. Main thread only.
class ContainerPageController : public ReadingPage {
    Q_OBJECT
public:
    enum class Kind { Folders, NewsBins };

    struct Parts {
        TSQLiteDatabase* db = nullptr;
        MainPages* pages = nullptr;
        /// May be null where a caller has none.
        EmbeddedBrowser* browser = nullptr;
    };

    ContainerPageController(Kind kind, const Parts& parts, QObject* parent);
    ~ContainerPageController() override;

    [[nodiscard]] Kind PageKind() const { return m_kind; }

    /// Refills the container list and selects its first row, which loads that container; with
    /// no container the page shows its no-selection state.
    void FillContainerList();
    /// Empties the item list and the header and shows the no-message page.
    void ShowNoContainerSelected();
    /// Selects and focuses a container row, which loads it.
    void SelectContainerRow(int row);
    /// Loads the selected container's header, copies and first (for bins: remembered) copy.
    void LoadItems();
    /// Selects and focuses a row of the item list, which shows that copy.
    void SelectItemRow(int row);
    /// Selects every copy without showing any of them.
    void SelectAllItems();

    /// The container of the selected row.
    [[nodiscard]] std::optional<int> SelectedContainerId() const;
    /// The keys of the selected copies, top to bottom.
    [[nodiscard]] std::vector<int> SelectedItemKeys() const;

    // Item state actions on the shown container's list (read marks: folders only).
    void MarkSelectedItems(bool read);
    void MarkAllItemsRead();
    void SetSelectedItemsColor(int color);
    /// When copies are selected and `confirm` says yes, deletes them and reloads the list.
    void DeleteSelectedItems(const std::function<bool()>& confirm);
    void MoveToItem(int step);

    /// The folder worker filed `count` copies into `folderId`: the row's counts rise by as
    /// many, and the list is reloaded (once) when it shows that folder.
    void FolderItemsAdded(int folderId, int count);
    /// `count` copies went into bin `binId`: its total rises, and the list is reloaded when it
    /// shows that bin.
    void NewsBinItemsAdded(int binId, int count);

    [[nodiscard]] ContainerListModel* ContainerModel() const { return m_containerModel; }
    [[nodiscard]] CopyListModel* ItemModel() const { return m_itemModel; }
    [[nodiscard]] QTreeView* ContainerView() const;
    [[nodiscard]] QTreeView* ItemView() const;
    [[nodiscard]] QLabel* HeaderTitle() const { return m_title; }
    [[nodiscard]] QLabel* HeaderDescription() const { return m_description; }
    /// The container whose copies the list shows, 0 for none.
    [[nodiscard]] int ShownContainerId() const { return m_shownId; }
    /// The copy shown last, 0 for none.
    [[nodiscard]] int ShownItemKey() const { return m_shownItemKey; }
    [[nodiscard]] int PendingReadItemKey() const { return PendingReadKey(); }

private:
    void BuildWidgets();
    void OnContainerSelectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected);
    void OnItemSelectionChanged(const QItemSelection& selected);
    void OnColumnClicked(int column);
    void OnReadCountdownElapsed() override;
    void LeaveShownContainer();
    void ShowItemPage(int key);
    [[nodiscard]] bool Folders() const { return m_kind == Kind::Folders; }

    Kind m_kind;
    Parts m_parts;
    ContainerListModel* m_containerModel = nullptr;
    CopyListModel* m_itemModel = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    int m_shownId = 0;
    int m_shownItemKey = 0;
};
