/*
 * Drives one container page, folders or news bins, chosen once by the kind. The constructor puts
 * new models and the header widgets on the page's two lists, and the rest of the work follows from
 * selection changes. Changing the selected container first saves the column widths of the
 * container being left, then LoadItems reads the new container's view and copies from the database
 * and selects a copy. Selecting a copy shows its page and either saves the bin position or starts
 * the folder read countdown. m_shownId ties the item list to its container: item actions write
 * through it and change the container model's counts in place, without refilling the list.
 */
#include "views/ui/container_page_controller.h"

#include "core/main_page.h"
#include "store/sqlite_database.h"
#include "views/container_lists.h"
#include "views/html_pages.h"
#include "views/item_state.h"
#include "views/ui/container_list_model.h"
#include "views/ui/copy_list_model.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/item_list_actions.h"
#include "views/ui/main_pages.h"
#include "views/ui/plain_text.h"
#include "views/ui/split_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

ContainerPageController::ContainerPageController(Kind kind, const Parts& parts, QObject* parent)
    : ReadingPage(parts.pages, parts.browser, parent), m_kind(kind), m_parts(parts) {
    // The widgets and models must exist before any public call, because the other methods use
    // m_containerModel, m_itemModel and the header labels without checking them.
    BuildWidgets();
}

ContainerPageController::~ContainerPageController() = default;

QTreeView* ContainerPageController::ContainerView() const {
    // Both views belong to MainPages; the kind only decides which pair this controller drives.
    return Folders() ? m_parts.pages->FolderList() : m_parts.pages->NewsBinList();
}

QTreeView* ContainerPageController::ItemView() const {
    return Folders() ? m_parts.pages->FolderItemList() : m_parts.pages->NewsBinItemList();
}

void ContainerPageController::BuildWidgets() {
    SplitPage* page = m_parts.pages->Page(Folders() ? MainPage::Folders : MainPage::NewsBins);

    QTreeView* containers = ContainerView();
    // The model is parented to its view, so the view owns it; the controller keeps only a raw
    // pointer.
    m_containerModel = new ContainerListModel(Folders() ? ContainerListModel::Kind::Folders
                                                        : ContainerListModel::Kind::NewsBins,
                                              containers);
    // The widths of the placeholder's columns are the restored ones: keep them.
    PutListModel(containers, m_containerModel, QAbstractItemView::SingleSelection, true);
    // The container list has no sorting, so clicks on its header do nothing.
    containers->header()->setSectionsClickable(false);
    // The deselected part is passed on as well, so the container being left can save its column
    // widths before the new one loads.
    OnSelectionChanged(containers,
                       [this](const QItemSelection& selected, const QItemSelection& deselected) {
                           OnContainerSelectionChanged(selected, deselected);
                       });

    // Header: the container's title in bold above its description.
    auto* header = new QWidget(page->ItemsPane());
    header->setObjectName(Folders() ? QStringLiteral("FolderHeader")
                                    : QStringLiteral("NewsBinHeader"));
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(1);
    m_title = new QLabel(header);
    // Plain text, so markup in a container's title or description is shown literally and not
    // rendered.
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_description = new QLabel(header);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    lines->addWidget(m_title);
    lines->addWidget(m_description);
    // Index 0 puts the header above the item list; the cast assumes the items pane's layout is a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(page->ItemsPane()->layout())->insertWidget(0, header);

    QTreeView* items = ItemView();
    m_itemModel = new CopyListModel(
        Folders() ? CopyListModel::Kind::Folder : CopyListModel::Kind::NewsBin, items);
    // The fourth argument that the container list passes is left out here; instead, LoadItems
    // sizes the item columns for each container.
    PutListModel(items, m_itemModel, QAbstractItemView::ExtendedSelection);
    QHeaderView* itemHeader = items->header();
    itemHeader->setStretchLastSection(false);
    // Only bins react to header clicks, which change their stored sort. The model draws the sort
    // marker itself, so Qt's own indicator stays off.
    itemHeader->setSectionsClickable(!Folders());
    itemHeader->setSortIndicatorShown(false);
    if (!Folders())
        connect(itemHeader, &QHeaderView::sectionClicked, this,
                [this](int column) { Guarded([&] { OnColumnClicked(column); }); });
    // Only the newly selected part matters here; ShownIndex picks from it the copy to show.
    OnSelectionChanged(items, [this](const QItemSelection& selected, const QItemSelection&) {
        OnItemSelectionChanged(selected);
    });
}

// ---- Container list -----------------------------------------------------------------------

void ContainerPageController::FillContainerList() {
    // Saves the shown container's widths before its rows are replaced, while m_shownId still names
    // it.
    LeaveShownContainer();
    QTreeView* view = ContainerView();
    // Updates stay off while the rows are replaced, so the view repaints once afterwards.
    view->setUpdatesEnabled(false);
    m_containerModel->SetRows(Folders() ? ReadFolderList(*m_parts.db)
                                        : ReadNewsBinList(*m_parts.db));
    view->setUpdatesEnabled(true);
    // An empty list leaves nothing to select, so the header and items are cleared directly.
    // Otherwise, selecting row 0 reaches LoadItems through the selection handler.
    if (m_containerModel->rowCount() == 0)
        ShowNoContainerSelected();
    else
        SelectContainerRow(0);
}

void ContainerPageController::ShowNoContainerSelected() {
    LeaveShownContainer();
    m_shownItemKey = 0;
    m_itemModel->Clear();
    // Puts the sort code back to 0, the same code LoadItems uses for folders.
    m_itemModel->SetSortCode(0);
    // The bin header keeps its two lines with a blank each, as the list's height does not jump.
    m_title->setText(Folders() ? QString() : QStringLiteral(" "));
    m_description->setText(Folders() ? QString() : QStringLiteral(" "));
    ShowNoMessagePage();
}

void ContainerPageController::SelectContainerRow(int row) {
    // Out-of-range rows, -1 among them, fall back to the no-selection state instead of leaving a
    // stale list shown.
    if (row < 0 || row >= m_containerModel->rowCount()) {
        ShowNoContainerSelected();
        return;
    }
    SelectRow(ContainerView(), row);
}

std::optional<int> ContainerPageController::SelectedContainerId() const {
    // The list allows a single selection, so there is at most one row; that row's key is the
    // container id.
    const QModelIndexList rows = ContainerView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return KeyOf(rows.constFirst());
}

void ContainerPageController::OnContainerSelectionChanged(const QItemSelection& selected,
                                                          const QItemSelection& deselected) {
    // The leave comes before the load: LeaveShownContainer reads the widths still set for the old
    // container, and LoadItems then overwrites them.
    if (!deselected.isEmpty())
        LeaveShownContainer();
    if (!selected.isEmpty())
        LoadItems();
}

void ContainerPageController::LeaveShownContainer() {
    // A value of 0 means no container is shown, so nothing is saved; it also makes a second call
    // do nothing.
    if (m_shownId == 0)
        return;
    const QHeaderView* header = ItemView()->header();
    const CopyColumnWidths widths{
        header->sectionSize(CopyFeedColumn), header->sectionSize(CopyDateColumn),
        header->sectionSize(CopyAuthorColumn), header->sectionSize(CopyTitleColumn)};
    const int id = m_shownId;
    // Cleared before the save, so a later call cannot write these widths a second time under the
    // same id.
    m_shownId = 0;
    if (Folders())
        SaveFolderColumnWidths(*m_parts.db, id, widths);
    else
        SaveNewsBinColumnWidths(*m_parts.db, id, widths);
}

// ---- Item list ----------------------------------------------------------------------------

void ContainerPageController::LoadItems() {
    const std::optional<int> id = SelectedContainerId();
    // Without a selected container there is nothing to load, and the current item list stays as it
    // is.
    if (!id)
        return;
    const std::optional<::ContainerView> view =
        Folders() ? ReadFolderView(*m_parts.db, *id) : ReadNewsBinView(*m_parts.db, *id);
    // When the container's view cannot be read, the page falls back to its empty state.
    if (!view) {
        ShowNoContainerSelected();
        return;
    }
    // From here on the item list belongs to this container, and LeaveShownContainer will save its
    // widths under this id.
    m_shownId = *id;
    m_shownItemKey = 0;
    m_itemModel->Clear();
    ShowNoMessagePage();
    m_title->setText(view->title);
    m_description->setText(view->description);

    QHeaderView* header = ItemView()->header();
    // The icon column keeps a fixed width. The other four take the container's stored widths in
    // CopyColumnWidths order: feed, date, author, title.
    header->resizeSection(CopyIconColumn, kFixedFirstColumnWidth);
    header->resizeSection(CopyFeedColumn, view->columnWidths[0]);
    header->resizeSection(CopyDateColumn, view->columnWidths[1]);
    header->resizeSection(CopyAuthorColumn, view->columnWidths[2]);
    header->resizeSection(CopyTitleColumn, view->columnWidths[3]);
    // Folders have no stored sort and always use code 0; bins show their own sort.
    m_itemModel->SetSortCode(Folders() ? 0 : view->itemsSort);

    // One timestamp serves the bin read and the model, so the filter and the display dates agree
    // on what now is.
    const QDateTime now = QDateTime::currentDateTime();
    m_itemModel->SetRows(
        Folders() ? ReadFolderItems(*m_parts.db, *id)
                  : ReadNewsBinItems(*m_parts.db, *id, view->itemsFilter, view->itemsSort, now),
        now);
    if (m_itemModel->rowCount() == 0)
        return;
    // Folders open on their newest copy; a bin on its remembered one, else the first.
    const int remembered = Folders() ? -1 : m_itemModel->RowOf(view->itemsPos);
    SelectItemRow(remembered >= 0 ? remembered : 0);
}

void ContainerPageController::SelectItemRow(int row) {
    SelectRow(ItemView(), row);
}

void ContainerPageController::SelectAllItems() {
    SelectAllRows(ItemView());
}

std::vector<int> ContainerPageController::SelectedItemKeys() const {
    std::vector<int> keys;
    for (const int row : SelectedRows(ItemView()))
        keys.push_back(m_itemModel->Row(row).key);
    return keys;
}

void ContainerPageController::OnItemSelectionChanged(const QItemSelection& selected) {
    // An invalid index leaves the shown page and the countdown as they are.
    const QModelIndex shown = ShownIndex(ItemView(), selected);
    if (!shown.isValid())
        return;
    const int key = KeyOf(shown);
    if (!Folders()) {
        std::optional<int> binId = SelectedContainerId();
        // When no bin row is selected, the bin under the current index takes the saved position.
        if (!binId)
            binId = KeyOf(ContainerView()->currentIndex());
        SaveNewsBinPosition(*m_parts.db, *binId, key);
    }
    ShowItemPage(key);
    // Only folders have read marks; when the countdown ends, OnReadCountdownElapsed marks the
    // pending copy.
    if (Folders())
        StartReadCountdown(key);
}

void ContainerPageController::OnColumnClicked(int column) {
    const std::optional<int> binId = SelectedContainerId();
    // Bins only: without a selected bin the click is ignored.
    if (!binId)
        return;
    const QHeaderView* header = ItemView()->header();
    // The current widths go along with the click, so the bin keeps them when it is reloaded in its
    // new order.
    const CopyColumnWidths widths{
        header->sectionSize(CopyFeedColumn), header->sectionSize(CopyDateColumn),
        header->sectionSize(CopyAuthorColumn), header->sectionSize(CopyTitleColumn)};
    // The list is reloaded only when the click call returns true; the reload re-reads the items
    // and applies the stored widths again.
    if (ApplyNewsBinColumnClick(*m_parts.db, *binId, column, widths))
        LoadItems();
}

void ContainerPageController::ShowItemPage(int key) {
    // The key is recorded even without a browser, so ShownItemKey stays right for callers that
    // have none.
    m_shownItemKey = key;
    if (m_parts.browser == nullptr)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    PageMedia media;
    const std::optional<QString> page = Folders()
                                            ? RenderFolderItemPage(*m_parts.db, key, now, &media)
                                            : RenderNewsBinItemPage(*m_parts.db, key, now, &media);
    // A copy that cannot be rendered shows the no-message page instead of leaving the previous
    // page in view.
    m_parts.browser->ShowHtml(page.value_or(QString::fromLatin1(kNoMessagePage)), {},
                              std::move(media));
}

void ContainerPageController::OnReadCountdownElapsed() {
    // On another page the countdown tries again a second later.
    if (m_parts.pages->CurrentPage() != MainPage::Folders)
        return;
    // Stopped before marking, so each countdown marks one copy at most.
    StopReadCountdown();
    const std::optional<AutoMarkedFolderItem> marked =
        MarkShownFolderItemAsRead(*m_parts.db, PendingReadKey());
    if (!marked)
        return;
    // The copy may have left the list since, so its row is looked up by key and skipped when the
    // lookup gives -1.
    const int row = m_itemModel->RowOf(marked->folderItemId);
    if (row >= 0)
        m_itemModel->SetReadOfRows({row}, 1);
    // Only a new unread count comes back; the total is taken from the model's own row.
    if (marked->folderUnread) {
        const int folderRow = m_containerModel->RowOf(marked->folderId);
        if (folderRow >= 0)
            m_containerModel->SetCounts(marked->folderId, *marked->folderUnread,
                                        m_containerModel->Rows()[folderRow].total);
    }
}

// ---- Item state actions -------------------------------------------------------------------

void ContainerPageController::MarkSelectedItems(bool read) {
    // Read marks exist only in folders, and only while a folder is shown.
    if (!Folders() || m_shownId == 0)
        return;
    std::vector<int> rows;
    std::vector<int> keys;
    for (const int row : SelectedRows(ItemView())) {
        // Keeps only the rows whose state changes. Marking read takes the unread ones (read == 0),
        // and marking unread takes the read ones. So marking three selected copies read, one of
        // them already read, writes two keys.
        if ((m_itemModel->Row(row).read == 0) == read) {
            rows.push_back(row);
            keys.push_back(m_itemModel->Row(row).key);
        }
    }
    if (rows.empty())
        return;
    const ItemStateChange change =
        SetItemsRead(*m_parts.db, ItemSource::Folder, m_shownId, keys, read);
    // The read marks and the folder's counts change in place, with no reload.
    m_itemModel->SetReadOfRows(rows, read ? 1 : 0);
    // Counts are applied only when the database returned them; otherwise the folder row keeps its
    // numbers.
    if (change.counts)
        m_containerModel->SetCounts(m_shownId, change.counts->Unread(), change.counts->total);
}

void ContainerPageController::MarkAllItemsRead() {
    if (!Folders() || m_shownId == 0)
        return;
    std::vector<int> rows;
    std::vector<int> keys;
    // Walks every row, not the selection, and leaves out copies already read, so only real changes
    // are written.
    for (int row = 0; row < m_itemModel->rowCount(); ++row) {
        if (m_itemModel->Row(row).read == 0) {
            rows.push_back(row);
            keys.push_back(m_itemModel->Row(row).key);
        }
    }
    if (rows.empty())
        return;
    const BusyCursor busy;
    const ItemStateChange change =
        SetItemsRead(*m_parts.db, ItemSource::Folder, m_shownId, keys, true);
    m_itemModel->SetReadOfRows(rows, 1);
    if (change.counts)
        m_containerModel->SetCounts(m_shownId, change.counts->Unread(), change.counts->total);
}

void ContainerPageController::SetSelectedItemsColor(int color) {
    // Colour applies to folders and bins alike, with no state filter. Rows and keys come from the
    // same selection, so they line up.
    const std::vector<int> rows = SelectedRows(ItemView());
    if (rows.empty())
        return;
    const BusyCursor busy;
    const std::vector<int> keys = SelectedItemKeys();
    SetItemsColor(*m_parts.db, Folders() ? ItemSource::Folder : ItemSource::NewsBin, keys, color);
    m_itemModel->SetColorOfRows(rows, color);
}

void ContainerPageController::DeleteSelectedItems(const std::function<bool()>& confirm) {
    if (m_shownId == 0)
        return;
    const std::vector<int> keys = SelectedItemKeys();
    // Confirmation is asked only when something is selected; a no returns without writing
    // anything.
    if (keys.empty() || !confirm())
        return;
    {
        // Kept in its own scope, so the busy cursor is gone before the reload.
        const BusyCursor busy;
        const ItemStateChange change = DeleteItems(
            *m_parts.db, Folders() ? ItemSource::Folder : ItemSource::NewsBin, m_shownId, keys);
        if (change.counts)
            m_containerModel->SetCounts(m_shownId, change.counts->Unread(), change.counts->total);
    }
    // The reload rebuilds the list without the deleted copies, so row indexes taken before it are
    // no longer valid.
    LoadItems();
}

void ContainerPageController::MoveToItem(int step) {
    MoveFocusedRow(ItemView(), step);
}

void ContainerPageController::FolderItemsAdded(int folderId, int count) {
    if (!Folders())
        return;
    // The reload comes first, then the counts rise. New copies count as unread and as total, so 3
    // filed copies raise each count by 3.
    if (SelectedContainerId() == folderId)
        LoadItems();
    m_containerModel->AddToCounts(folderId, count, count);
}

void ContainerPageController::NewsBinItemsAdded(int binId, int count) {
    if (Folders())
        return;
    // Bins have no unread count, so only the total rises.
    m_containerModel->AddToCounts(binId, 0, count);
    if (SelectedContainerId() == binId)
        LoadItems();
}
