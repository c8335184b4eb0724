/*
 * Drives the Feeds page. The group selector fills the feed list. Selecting a feed loads its
 * header, column widths, filter and items, and selecting an item shows its page and then starts
 * the read countdown and renders the feed's newspaper. A few fields tie the steps together:
 * m_shownFeedId names the feed whose widths are saved on leaving it. m_waitingForItemPage,
 * together with the single-shot timer, makes AfterItemPage run once, either on load or on timeout.
 * m_newspaperWanted and m_renderingNewspaper queue one more newspaper when a request arrives
 * during a render. Outside changes and checks rewrite feed rows in place and reload items only for
 * the selected feed.
 */
#include "views/ui/feeds_page_controller.h"

#include "core/language.h"
#include "retrieval/feed_icons.h"
#include "store/sqlite_database.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/feed_lists.h"
#include "views/html_pages.h"
#include "views/item_events.h"
#include "views/layout_parameters.h"
#include "views/mark_as_read.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/feed_header_panel.h"
#include "views/ui/feed_icon_images.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/item_list_model.h"
#include "views/ui/long_process_form.h"
#include "views/ui/main_pages.h"
#include "views/ui/open_in_browser.h"
#include "views/ui/plain_text.h"
#include "views/ui/split_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

/// The group selector shows this many entries when open.
constexpr int kVisibleGroups = 16;
/// Lists at least this long hand back the database pages they were read from.
constexpr int kLongListRows = 10000;

/// The selected row is drawn with the highlight colour while the list has the focus and with
/// a subdued caption-like colour otherwise, in the highlighted-text colour either way. The
/// subdued colour is the highlight with half its saturation and a little darker, so the text
/// stays readable under any theme.
void SetSelectionColours(QTreeView* view) {
    // Works in HSV so saturation and value can be scaled separately, with integer arithmetic: an
    // active highlight of (210, 200, 220) gives an inactive one of (210, 100, 187).
    QPalette palette = view->palette();
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight).toHsv();
    palette.setColor(
        QPalette::Inactive, QPalette::Highlight,
        QColor::fromHsv(active.hsvHue(), active.hsvSaturation() / 2, active.value() * 85 / 100));
    // The inactive text colour copies the active one, so only the background changes when the list
    // loses focus.
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
}

} // namespace

FeedsPageController::FeedsPageController(const Parts& parts, QObject* parent)
    : ReadingPage(parts.pages, parts.itemBrowser, parent), m_parts(parts) {
    m_progress = std::make_unique<TLongProcessForm>(m_parts.pages);
    // If the item page never reports a successful load, the timeout still runs AfterItemPage, so
    // the countdown and the newspaper are not left waiting.
    m_itemPageWait.setSingleShot(true);
    m_itemPageWait.setInterval(kPageWaitMs);
    connect(&m_itemPageWait, &QTimer::timeout, this,
            [this] { Guarded([this] { AfterItemPage(); }); });
    // Built after the timer and progress form exist, since the connections made there use both.
    BuildWidgets();
}

FeedsPageController::~FeedsPageController() = default;

void FeedsPageController::BuildWidgets() {
    SplitPage* page = m_parts.pages->Page(MainPage::Feeds);

    // Group selector, on a panel of its own above the feed list.
    auto* groupPanel = new QWidget(page->LeftPane());
    groupPanel->setObjectName(QStringLiteral("GroupSelectorPanel"));
    auto* groupLayout = new QHBoxLayout(groupPanel);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    m_groupSelector = new QComboBox(groupPanel);
    m_groupSelector->setObjectName(QStringLiteral("GroupSelector"));
    m_groupSelector->setEditable(false);
    m_groupSelector->setMaxVisibleItems(kVisibleGroups);
    m_groupSelector->setToolTip(translate("LNG_MainForm_FeedsTabSheet_Groups_Hint"));
    groupLayout->addWidget(m_groupSelector);
    // Index 0 puts the group panel above the feed list in the left pane, whose layout is taken to
    // be a QVBoxLayout.
    static_cast<QVBoxLayout*>(page->LeftPane()->layout())->insertWidget(0, groupPanel);
    if (m_parts.actions != nullptr) {
        // One menu serves both the panel and the selector; each lambda maps the click point from
        // its own widget to screen coordinates.
        QMenu* menu = m_parts.actions->BuildContextMenu(ContextMenuKind::GroupSelector, groupPanel);
        for (QWidget* widget : {groupPanel, static_cast<QWidget*>(m_groupSelector)}) {
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(widget, &QWidget::customContextMenuRequested, menu,
                    [widget, menu](QPoint at) { menu->popup(widget->mapToGlobal(at)); });
        }
    }
    // Only the user's choice runs the change; filling and restoring the selector do not.
    connect(m_groupSelector, &QComboBox::activated, this,
            [this] { Guarded([this] { OnGroupChosen(); }); });

    // Feed list.
    QTreeView* feeds = FeedView();
    // The model is parented to the view, which therefore owns it.
    m_feedModel = new FeedListModel(feeds);
    PutListModel(feeds, m_feedModel, QAbstractItemView::SingleSelection);
    feeds->setTextElideMode(Qt::ElideRight);
    // Header clicks do nothing in the feed list; the list keeps the order it is read in.
    feeds->header()->setSectionsClickable(false);
    // The counts keep their widths and the title takes what is left, so they stay in the pane.
    feeds->header()->setSectionResizeMode(FeedListModel::TitleColumn, QHeaderView::Stretch);
    SetSelectionColours(feeds);
    // Both the deselected and the selected parts reach one handler, which leaves the old feed
    // before loading the new one.
    OnSelectionChanged(feeds,
                       [this](const QItemSelection& selected, const QItemSelection& deselected) {
                           OnFeedSelectionChanged(selected, deselected);
                       });

    // Feed header with the filter selector, above the item list.
    m_header = new FeedHeaderPanel(page->ItemsPane());
    // Texts are bound before the panel joins the layout, so it never shows an unlabelled filter.
    m_header->BindTexts();
    static_cast<QVBoxLayout*>(page->ItemsPane()->layout())->insertWidget(0, m_header);
    connect(m_header, &FeedHeaderPanel::linkClicked, this,
            [](const QString& link) { OpenInBrowser(link); });
    connect(m_header->FilterSelector(), &QComboBox::activated, this,
            [this](int index) { Guarded([&] { OnFilterChosen(index); }); });
    connect(m_header, &FeedHeaderPanel::showHiddenUnreadClicked, this, [this] {
        // The filter selector's index is the ItemFilter value, so its entries must keep the enum's
        // order.
        const int unread = static_cast<int>(ItemFilter::Unread);
        // setCurrentIndex does not emit activated, so the filter change is applied explicitly on
        // the next line.
        m_header->FilterSelector()->setCurrentIndex(unread);
        Guarded([&] { OnFilterChosen(unread); });
    });
    connect(m_header, &FeedHeaderPanel::markFeedReadClicked, this, [this] { MarkFeedRead(); });

    // Item list.
    QTreeView* items = ItemView();
    m_itemModel = new ItemListModel(items);
    PutListModel(items, m_itemModel, QAbstractItemView::ExtendedSelection);
    SetSelectionColours(items);
    QHeaderView* itemHeader = items->header();
    // The title, the last column shown, takes the width the others leave: no empty band
    // beside the columns, where a click would select nothing.
    itemHeader->setStretchLastSection(true);
    itemHeader->setSectionsClickable(true);
    itemHeader->setSortIndicatorShown(false);
    // Counts change in place (read marks, the countdown, a check): the line follows them.
    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(m_itemModel),
                                      static_cast<QAbstractItemModel*>(m_feedModel)}) {
        // Both models feed the hidden-unread line: the feed row holds the feed's unread count and
        // the item list holds how many of them are listed.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { ShowHiddenUnread(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { ShowHiddenUnread(); });
    }
    connect(itemHeader, &QHeaderView::sectionClicked, this,
            [this](int column) { Guarded([&] { OnColumnClicked(column); }); });
    OnSelectionChanged(items, [this](const QItemSelection& selected, const QItemSelection&) {
        OnItemSelectionChanged(selected);
    });

    if (m_parts.actions != nullptr) {
        // The Select All action belongs to the whole window; it selects items here only while the
        // Feeds page is current.
        connect(m_parts.actions->Action("A_Edit_SelectAll"), &QAction::triggered, this, [this] {
            if (m_parts.pages->CurrentPage() == MainPage::Feeds)
                SelectAllItems();
        });
    }

    if (m_parts.itemBrowser != nullptr) {
        // The engine takes keys in widgets of its own inside the view, made with the page.
        qApp->installEventFilter(this);
        connect(m_parts.itemBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) {
            // A refused navigation ends in a failed load too; only a shown document counts.
            if (!ok)
                return;
            // Marks the item page as fully shown; if the page is still being waited for,
            // AfterItemPage runs now instead of on the timer.
            m_itemPageComplete = true;
            if (m_waitingForItemPage)
                Guarded([this] { AfterItemPage(); });
        });
        connect(m_parts.itemBrowser, &EmbeddedBrowser::linkClicked, this, [this](const QUrl& url) {
            Guarded([&] {
                // Each browser passes its own page's item ids and media, so indexes in a link
                // refer to the page that was clicked.
                HandlePageLink(url, m_parts.itemBrowser->PageItemIds(),
                               m_parts.itemBrowser->PageMediaFiles());
            });
        });
    }
    if (m_parts.newspaperBrowser != nullptr) {
        // The newspaper stays pending until its browser reports a successful load.
        connect(m_parts.newspaperBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (ok)
                m_newspaperPending = false;
        });
        connect(m_parts.newspaperBrowser, &EmbeddedBrowser::linkClicked, this,
                [this](const QUrl& url) {
                    Guarded([&] {
                        HandlePageLink(url, m_parts.newspaperBrowser->PageItemIds(),
                                       m_parts.newspaperBrowser->PageMediaFiles());
                    });
                });
    }
}

void FeedsPageController::ShowHiddenUnread() {
    // No shown feed (id 0), or a feed whose row is gone from the list, hides the line by passing
    // 0.
    const int row = m_shownFeedId == 0 ? -1 : m_feedModel->LastRowOf(m_shownFeedId);
    if (row < 0) {
        m_header->ShowHiddenUnread(0);
        return;
    }
    const ItemList& listed = m_itemModel->Rows();
    int listedUnread = 0;
    for (int i = 0; i < listed.size(); ++i)
        listedUnread += listed.Read(i) == 0 ? 1 : 0;
    // Hidden unread = the feed's unread count minus the unread items listed: 12 unread with 5
    // listed shows 7. The list's copy can lag behind the count, so 3 minus 5 is clamped to 0.
    m_header->ShowHiddenUnread(std::max(0, m_feedModel->Row(row).unread - listedUnread));
}

ItemColumnWidths FeedsPageController::FittedItemColumnWidths(const ItemColumnWidths& stored) const {
    // Measured in bold, as unread rows are drawn, with the header's padding on both sides.
    QFont bold = ItemView()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Header margin on both sides plus 8 pixels: a margin of 4 gives 16.
    const int padding = 2 * ItemView()->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    // Date width fits the widest display date of the current locale in bold. Author width is 14
    // average bold characters. The title keeps its stored width.
    return {metrics.horizontalAdvance(WidestItemDisplayDate(QLocale())) + padding,
            metrics.averageCharWidth() * 14 + padding, stored[2]};
}

QTreeView* FeedsPageController::FeedView() const {
    return m_parts.pages->FeedList();
}

QTreeView* FeedsPageController::ItemView() const {
    return m_parts.pages->FeedItemList();
}

QComboBox* FeedsPageController::ItemFilterSelector() const {
    return m_header->FilterSelector();
}

// ---- Group selector and feed list -------------------------------------------------------

void FeedsPageController::LoadFeedIcons() {
    // Each stored image is decoded at the small-icon size for the screen's pixel ratio; a refused
    // image becomes a null icon, which removes any earlier one.
    for (const auto& [feedId, image] : StoredIconImages(*m_parts.db))
        m_feedModel->SetFeedIcon(
            feedId, FeedIconFromBytes(image, FeedIconSide(), FeedView()->devicePixelRatioF()));
}

void FeedsPageController::ShowFeedIcon(int feedId) {
    // No stored icon gives a null icon, taking the feed's icon away; when the feed is selected,
    // the header and tabs follow.
    const std::optional<StoredFeedIcon> icon = ReadFeedIcon(*m_parts.db, feedId);
    m_feedModel->SetFeedIcon(feedId, icon ? FeedIconFromBytes(icon->image, FeedIconSide(),
                                                              FeedView()->devicePixelRatioF())
                                          : QIcon());
    if (SelectedFeedId() == feedId)
        ShowShownFeedIcon(m_feedModel->IconOfFeed(feedId));
}

void FeedsPageController::ShowShownFeedIcon(const QIcon& icon) {
    m_header->ShowIcon(icon);
    // The tabs of the feed's own pages carry its icon too; the group newspaper is no one feed's.
    if (m_parts.browserTabs == nullptr)
        return;
    for (QWidget* page : {static_cast<QWidget*>(m_parts.newspaperBrowser),
                          static_cast<QWidget*>(m_parts.itemBrowser)}) {
        // indexOf gives -1 for a browser that is not among the tabs, and that tab is skipped.
        if (const int tab = m_parts.browserTabs->indexOf(page); tab >= 0)
            m_parts.browserTabs->setTabIcon(tab, icon);
    }
}

int FeedsPageController::FeedIconSide() const {
    return FeedView()->style()->pixelMetric(QStyle::PM_SmallIconSize);
}

void FeedsPageController::FillGroupSelector() {
    // The selector is refilled, then the stored choice is restored. setCurrentIndex emits no
    // activated, so OnGroupChosen runs directly to record the group and fill the feed list.
    const ::GroupSelector selector = ReadGroupSelector(*m_parts.db);
    m_groupSelector->clear();
    m_groupSelector->addItems(selector.entries);
    m_groupSelector->setCurrentIndex(selector.selected);
    OnGroupChosen();
}

void FeedsPageController::OnGroupChosen() {
    ChooseGroup(*m_parts.db, m_groupSelector->currentIndex(), m_groupSelector->currentText());
    FillFeedList();
}

void FeedsPageController::FillFeedList() {
    // Clearing the list deselects its feed, which keeps the item list's widths.
    LeaveShownFeed();
    const int groupId = GroupIdOfEntry(*m_parts.db, m_groupSelector->currentIndex(),
                                       m_groupSelector->currentText());
    QTreeView* view = FeedView();
    // Repaints are held off while every row is replaced, then turned back on.
    view->setUpdatesEnabled(false);
    m_feedModel->SetRows(ReadFeedList(*m_parts.db, groupId));
    view->setUpdatesEnabled(true);

    // While starting up no feed is selected automatically; otherwise row 0 is selected, and the
    // selection signal loads its items.
    if (m_startingUp || m_feedModel->rowCount() == 0)
        ShowNoFeedSelected();
    else
        SelectFeedRow(0);
}

void FeedsPageController::SelectFeedRow(int row) {
    // Covers an empty list too: any row outside the model shows the no-feed state instead.
    if (row < 0 || row >= m_feedModel->rowCount()) {
        ShowNoFeedSelected();
        return;
    }
    SelectRow(FeedView(), row);
}

void FeedsPageController::SelectFirstFeedIfNone() {
    if (SelectedFeedId())
        return;
    SelectFeedRow(0);
}

std::optional<int> FeedsPageController::SelectedFeedId() const {
    const QModelIndexList rows = FeedView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // The feed list allows a single selection, so the first selected row is the selected feed.
    return KeyOf(rows.constFirst());
}

void FeedsPageController::OnFeedSelectionChanged(const QItemSelection& selected,
                                                 const QItemSelection& deselected) {
    // Leaving comes first, so the old feed's widths are saved before the new feed's widths are
    // applied.
    if (!deselected.isEmpty())
        LeaveShownFeed();
    if (!selected.isEmpty())
        LoadFeedItems();
}

void FeedsPageController::LeaveShownFeed() {
    if (m_shownFeedId == 0)
        return;
    // The widths are saved under the feed they were shown for; resetting the id to 0 makes a
    // repeated call do nothing.
    SaveItemColumnWidths(*m_parts.db, m_shownFeedId, ShownColumnWidths());
    m_shownFeedId = 0;
}

ItemColumnWidths FeedsPageController::ShownColumnWidths() const {
    const QHeaderView* header = ItemView()->header();
    // The order date, author, title matches the indexes 0, 1 and 2 that LoadFeedItems applies.
    return {header->sectionSize(ItemListModel::DateColumn),
            header->sectionSize(ItemListModel::AuthorColumn),
            header->sectionSize(ItemListModel::TitleColumn)};
}

void FeedsPageController::ShowNoFeedSelected() {
    LeaveShownFeed();
    // Cancels any wait for an item page, so no countdown or newspaper follows for an item no
    // longer shown.
    m_waitingForItemPage = false;
    m_itemPageWait.stop();
    m_newspaperWanted = false;
    m_shownItemId = 0;
    m_itemModel->Clear();
    m_itemModel->SetSortCode(0);
    m_header->ShowHeader(NoFeedSelectedHeader());
    ShowShownFeedIcon({});
    // The filter selector returns to index 0 while no feed is shown.
    m_header->FilterSelector()->setCurrentIndex(0);
    ShowNoItemPage();
}

void FeedsPageController::RefreshFeedRow(int feedId) {
    const int row = m_feedModel->LastRowOf(feedId);
    // A feed absent from the list, or no longer in the database, is left alone.
    if (row < 0)
        return;
    const std::optional<FeedRowRefresh> fresh = FeedRowById(*m_parts.db, feedId);
    if (!fresh)
        return;
    m_feedModel->ReplaceRow(row, fresh->row);
    // Only the selected feed reloads its header and items; other rows just take the new title and
    // counts.
    if (SelectedFeedId() != feedId)
        return;

    // A first check names a feed, and another program may rename it: the header follows.
    if (const std::optional<FeedItemView> view = ReadFeedItemView(*m_parts.db, feedId))
        m_header->ShowHeader(view->header);
    // Widths and sort marker stay; the rows come anew.
    const QDateTime now = QDateTime::currentDateTime();
    m_itemModel->SetRows(
        ReadItemList(*m_parts.db, feedId, fresh->itemsFilter, fresh->itemsSort, now), now);
    m_newspaperWanted = true;
    // The stored position is selected again if it is still listed; otherwise no item page will
    // trigger the newspaper, so it is rendered here.
    const int selectRow = m_itemModel->Rows().RowToSelect(fresh->itemsPos);
    if (selectRow >= 0)
        SelectItemRow(selectRow);
    else
        RenderNewspaper();
}

void FeedsPageController::RefreshAfterOutsideChange() {
    const int groupId = GroupIdOfEntry(*m_parts.db, m_groupSelector->currentIndex(),
                                       m_groupSelector->currentText());
    std::vector<FeedRow> rows = ReadFeedList(*m_parts.db, groupId);
    bool sameFeeds = static_cast<int>(rows.size()) == m_feedModel->rowCount();
    // The ids must match row by row in the same order: ids 3, 5, 8 against a list of 3, 8, 5 count
    // as different, and the list is refilled.
    for (std::size_t i = 0; sameFeeds && i < rows.size(); ++i)
        sameFeeds = rows[i].feedId == m_feedModel->Row(static_cast<int>(i)).feedId;
    const std::optional<int> selected = SelectedFeedId();
    if (!sameFeeds) {
        // The refill selects row 0 (outside start-up); the previously selected feed is then found
        // by id and selected again if it is still listed.
        FillFeedList();
        if (selected) {
            for (int row = 0; row < m_feedModel->rowCount(); ++row) {
                if (m_feedModel->Row(row).feedId == *selected) {
                    SelectFeedRow(row);
                    break;
                }
            }
        }
        return;
    }
    bool selectedChanged = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows compare as whole values; only rows that differ are rewritten, and a change to the
        // selected feed is noted.
        if (rows[i] == m_feedModel->Row(static_cast<int>(i)))
            continue;
        selectedChanged = selectedChanged || (selected && rows[i].feedId == *selected);
        m_feedModel->ReplaceRow(static_cast<int>(i), rows[i]);
    }
    // Only a changed count or title reloads the shown items: the page stays where it is.
    if (selectedChanged)
        RefreshFeedRow(*selected);
}

// ---- Item list --------------------------------------------------------------------------

void FeedsPageController::LoadFeedItems() {
    const std::optional<int> feedId = SelectedFeedId();
    if (!feedId)
        return;
    // A wait for the previous feed's item page is dropped, so its countdown never starts.
    m_waitingForItemPage = false;
    m_itemPageWait.stop();
    m_itemModel->Clear();
    const std::optional<FeedItemView> view = ReadFeedItemView(*m_parts.db, *feedId);
    if (!view) {
        // The feed vanished from the database, so the page falls back to the no-feed state.
        ShowNoFeedSelected();
        return;
    }
    // Set before the widths are applied, so the next LeaveShownFeed saves them under this feed.
    m_shownFeedId = *feedId;

    QHeaderView* header = ItemView()->header();
    // The built-in widths are fitted to the font and locale; widths a user set are used as stored.
    const ItemColumnWidths widths = AreBuiltInItemColumnWidths(view->columnWidths)
                                        ? FittedItemColumnWidths(view->columnWidths)
                                        : view->columnWidths;
    // The icon column always keeps its fixed width, whatever was stored.
    header->resizeSection(ItemListModel::IconColumn, kFixedFirstColumnWidth);
    header->resizeSection(ItemListModel::DateColumn, widths[0]);
    header->resizeSection(ItemListModel::AuthorColumn, widths[1]);
    header->resizeSection(ItemListModel::TitleColumn, widths[2]);
    m_itemModel->SetSortCode(view->itemsSort);
    m_header->ShowHeader(view->header);
    ShowShownFeedIcon(m_feedModel->IconOfFeed(*feedId));
    m_header->FilterSelector()->setCurrentIndex(view->itemsFilter);

    // One query fills the whole list; the view draws only the rows in sight, so even a long
    // list needs neither a progress window nor event processing while it fills.
    const QDateTime now = QDateTime::currentDateTime();
    ItemList rows = ReadItemList(*m_parts.db, *feedId, view->itemsFilter, view->itemsSort, now);
    // A long list fills the connection's page cache with pages nothing shown needs again soon
    // (tens of MiB for 100,000 items); the list model then returns the freed memory.
    if (rows.size() >= kLongListRows)
        m_parts.db->ReleaseCache();
    m_itemModel->SetRows(std::move(rows), now);

    // With an item selected, AfterItemPage renders the newspaper once the item page is shown;
    // without one it is rendered at once.
    m_newspaperWanted = true;
    const int row = m_itemModel->Rows().RowToSelect(view->itemsPos);
    if (row >= 0) {
        SelectItemRow(row);
    } else {
        ShowNoItemPage();
        RenderNewspaper();
    }
}

void FeedsPageController::SelectItemRow(int row) {
    SelectRow(ItemView(), row);
}

void FeedsPageController::SelectAllItems() {
    SelectAllRows(ItemView());
}

void FeedsPageController::OnItemSelectionChanged(const QItemSelection& selected) {
    const QModelIndex shown = ShownIndex(ItemView(), selected);
    if (!shown.isValid())
        return;
    const int itemId = KeyOf(shown);

    // When the feed list has no selected row, the key of its current index stands in for the feed.
    std::optional<int> feedId = SelectedFeedId();
    if (!feedId)
        feedId = KeyOf(FeedView()->currentIndex());
    // The position is stored before the page is shown, so reopening the feed selects this item
    // again.
    SaveItemPosition(*m_parts.db, *feedId, itemId);
    ShowItemPage(itemId);
}

void FeedsPageController::OnColumnClicked(int column) {
    const std::optional<int> feedId = SelectedFeedId();
    if (!feedId)
        return;
    // Current widths are passed so they are stored with the change; items reload only when the
    // click changed something.
    if (ApplyColumnClick(*m_parts.db, *feedId, column, ShownColumnWidths()))
        LoadFeedItems();
}

void FeedsPageController::OnFilterChosen(int index) {
    const std::optional<int> feedId = SelectedFeedId();
    if (!feedId)
        return;
    // The new filter is stored, then the items are reloaded through it.
    ApplyFilterChange(*m_parts.db, *feedId, index, ShownColumnWidths());
    LoadFeedItems();
}

// ---- Pages ------------------------------------------------------------------------------

void FeedsPageController::ShowItemPage(int itemId) {
    m_shownItemId = itemId;
    // Set to true only by a successful load of this page.
    m_itemPageComplete = false;
    PageMedia media;
    const std::optional<QString> page =
        RenderItemPage(*m_parts.db, itemId, QDateTime::currentDateTime(), QLocale(), &media);
    if (m_parts.itemBrowser == nullptr) {
        // Without an item browser there is nothing to wait for; AfterItemPage's guard lets this
        // direct call through.
        AfterItemPage();
        return;
    }
    if (m_parts.browserTabs != nullptr)
        m_parts.browserTabs->setCurrentWidget(m_parts.itemBrowser);
    // The flag and the timer are set before ShowHtml, so a load that finishes for this page finds
    // the wait active.
    m_waitingForItemPage = true;
    m_itemPageWait.start();
    // An item deleted meanwhile has no page to show.
    if (page)
        m_parts.itemBrowser->ShowHtml(*page, {itemId}, std::move(media));
    else
        m_parts.itemBrowser->ShowHtml(QString::fromLatin1(kNoMessagePage));
}

void FeedsPageController::AfterItemPage() {
    // Runs once per page: a timeout after the load, or a load after the timeout, returns here.
    // Without an item browser the flag is never set, so the check is skipped.
    if (!m_waitingForItemPage && m_parts.itemBrowser != nullptr)
        return;
    m_waitingForItemPage = false;
    m_itemPageWait.stop();
    // Item id 0 means no item is shown, so no countdown starts.
    if (m_shownItemId != 0)
        StartReadCountdown(m_shownItemId);
    if (m_newspaperWanted)
        RenderNewspaper();
}

void FeedsPageController::ShowNoItemPage() {
    m_itemPageComplete = false;
    ShowNoMessagePage();
}

void FeedsPageController::RenderNewspaper() {
    // Events run while the newspaper is built; a refresh arriving then asks again afterwards.
    if (m_renderingNewspaper) {
        m_newspaperWanted = true;
        return;
    }
    // Cleared even when there is no newspaper browser, so a request is never carried over.
    m_newspaperWanted = false;
    if (m_parts.newspaperBrowser == nullptr)
        return;
    // Kept when no feed is selected or RenderFeedNewspaper gives no page.
    QString page = QString::fromLatin1(kNoNewspaperPage);
    std::vector<int> itemIds;
    PageMedia media;
    if (const std::optional<int> feedId = SelectedFeedId()) {
        m_renderingNewspaper = true;
        bool shown = false;
        // The first callback opens the progress window with the total; later ones set done + 1.
        // With 40 items, done = 9 shows 10.
        const auto progress = [this, &shown](int done, int total) {
            if (!shown) {
                m_progress->Begin(translate("LNG_ProcUnit_CreatingFeedNewspaper"), total);
                shown = true;
            } else {
                m_progress->SetPosition(done + 1);
            }
            // Only paints and timers: a click now would start another page in the middle.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        try {
            page = RenderFeedNewspaper(*m_parts.db, *feedId, QDateTime::currentDateTime(),
                                       QLocale(), progress, &itemIds, &media)
                       .value_or(page);
        } catch (...) {
            m_progress->End();
            m_renderingNewspaper = false;
            throw;
        }
        m_progress->End();
        m_renderingNewspaper = false;
    }
    m_newspaperPending = true;
    // The newspaper tab is brought forward after every render, including one that follows an item
    // page.
    m_parts.newspaperBrowser->ShowHtml(page, std::move(itemIds), std::move(media));
    if (m_parts.browserTabs != nullptr)
        m_parts.browserTabs->setCurrentWidget(m_parts.newspaperBrowser);
    // A request that arrived during the render (set by the early return) runs one more render now.
    if (m_newspaperWanted)
        RenderNewspaper();
}

void FeedsPageController::HandlePageLink(const QUrl& url, std::span<const int> pageItemIds,
                                         const PageMedia& media) {
    const NavigationDecision decision = DecideNavigation(url, pageItemIds, media.size());
    switch (decision.action) {
    case NavigationAction::PlayMedia:
        // at() throws if the decision's media index lies outside the page's media.
        Q_EMIT mediaPlayRequested(media.at(static_cast<std::size_t>(decision.mediaIndex)));
        break;
    case NavigationAction::SaveMedia:
        Q_EMIT mediaSaveRequested(media.at(static_cast<std::size_t>(decision.mediaIndex)));
        break;
    case NavigationAction::AddToLinks:
        // linkAdded is emitted only when the item was actually added and an id came back.
        if (const std::optional<int> linkId = AddItemToLinks(*m_parts.db, decision.itemId))
            Q_EMIT linkAdded(*linkId);
        break;
    case NavigationAction::OpenExternally:
        OpenInBrowser(url);
        break;
    case NavigationAction::Ignore:
        break;
    }
}

// ---- Automatic mark-as-read -------------------------------------------------------------

void FeedsPageController::OnReadCountdownElapsed() {
    // On a page without feed items the countdown tries again a second later.
    if (!AutoMarkActsOn(m_parts.pages->CurrentPage()))
        return;
    // Stopped before marking, so the countdown does not fire again for the same item.
    StopReadCountdown();
    // Nothing is marked when no item is pending or marking fails.
    const std::optional<AutoMarkedItem> marked = MarkShownItemAsRead(*m_parts.db, PendingReadKey());
    if (!marked)
        return;
    // Every listed row showing that item is marked read in the list's copy.
    for (int row = 0; row < m_itemModel->rowCount(); ++row) {
        if (m_itemModel->Rows().ItemId(row) == marked->itemId)
            m_itemModel->SetRead(row, 1);
    }
    // The stored count is the truth; it differs from the list's copy only when items arrived
    // for the feed without its row being refreshed.
    if (marked->feedUnread)
        m_feedModel->SetUnread(marked->feedId, *marked->feedUnread);
    // Other views learn of the mark through itemMarkedRead and, when an item-events object is set,
    // through its readChanged with the item id and read value 1.
    Q_EMIT itemMarkedRead(marked->itemId);
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->readChanged({marked->itemId}, 1);
}
