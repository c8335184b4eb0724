/*
 * Builds the main tab widget: three split pages, the search page and the links page, added as tabs
 * in MainPage order. It creates the nine lists with placeholder models that only provide the
 * columns; controllers replace the models later. BindTexts sets tab, tooltip and heading texts
 * from the tables below, by list index. Divider moves and tab changes are re-emitted with the page
 * they concern. ApplyLayout and ListColumnWidths restore and read the column widths of the four
 * lists whose widths are stored.
 */
#include "views/ui/main_pages.h"

#include "core/language.h"
#include "views/ui/split_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstddef>
#include <initializer_list>

namespace {

/// Column headings of a list, in column order; null for an icon or identifier column, which
/// has no heading.
struct ListTexts {
    // Translation key of the list's tooltip; null leaves the list without one.
    const char* hint;
    std::initializer_list<const char*> headings;
};

// Indexed like MainPages::ListIndex.
const ListTexts kListTexts[] = {
    {"LNG_MainForm_FeedsTabSheet_FeedList_Hint",
     {nullptr, "LNG_MainForm_FeedsTabSheet_FeedTitle", "LNG_MainForm_FeedsTabSheet_FeedUnread",
      "LNG_MainForm_FeedsTabSheet_FeedTotal"}},
    {"LNG_MainForm_FeedsTabSheet_ItemList_Hint",
     {nullptr, "LNG_MainForm_FeedsTabSheet_ItemsPublished",
      "LNG_MainForm_FeedsTabSheet_ItemsAuthor", "LNG_MainForm_FeedsTabSheet_ItemsTitle", nullptr}},
    {"LNG_MainForm_Folders_FolderList_Hint",
     {nullptr, "LNG_MainForm_FoldersTabSheet_FolderTitle",
      "LNG_MainForm_FoldersTabSheet_FolderUnread", "LNG_MainForm_FoldersTabSheet_FolderTotal"}},
    {"LNG_MainForm_Folders_ItemList_Hint",
     {nullptr, nullptr, "LNG_MainForm_FoldersTabSheet_ItemsFeed",
      "LNG_MainForm_FoldersTabSheet_ItemsPublished", "LNG_MainForm_FoldersTabSheet_ItemsAuthor",
      "LNG_MainForm_FoldersTabSheet_ItemsTitle"}},
    {"LNG_MainForm_NewsBinsTabSheet_BinList_Hint",
     {nullptr, "LNG_MainForm_NewsBinsTabSheet_BinList_Title",
      "LNG_MainForm_NewsBinsTabSheet_BinList_Messages"}},
    {"LNG_MainForm_NewsBinsTabSheet_ItemList_Hint",
     {nullptr, nullptr, "LNG_MainForm_NewsBinsTabSheet_ItemList_FeedTitle",
      "LNG_MainForm_NewsBinsTabSheet_ItemList_DateTime",
      "LNG_MainForm_NewsBinsTabSheet_ItemList_Author",
      "LNG_MainForm_NewsBinsTabSheet_ItemList_Title"}},
    {nullptr, {nullptr, "LNG_MainForm_SearchTabSheet_SearchFeedListTitle"}},
    {"LNG_MainForm_Search_Results_Hint",
     {nullptr, nullptr, "LNG_MainForm_SearchTabSheet_ResultsFeed",
      "LNG_MainForm_SearchTabSheet_ResultsPublished", "LNG_MainForm_SearchTabSheet_ResultsAuthor",
      "LNG_MainForm_SearchTabSheet_ResultsTitle"}},
    {"LNG_MainForm_LinksTabSheet_LinkList_Hint",
     {nullptr, "LNG_MainForm_LinksTabSheet_Title", "LNG_MainForm_LinksTabSheet_Link"}},
};

// Tab captions, indexed by tab position, which is MainPage order.
constexpr const char* kTabTexts[] = {
    "LNG_MainForm_TNTPageControl_Feeds", "LNG_MainForm_TNTPageControl_Folders",
    "LNG_MainForm_TNTPageControl_NewsBins", "LNG_MainForm_TNTPageControl_Search",
    "LNG_MainForm_TNTPageControl_Links"};

/// A list whose first `iconColumns` columns hold pictures only. Column 0 keeps a fixed width
/// on every list; a second icon column starts as narrow but may be widened.
QTreeView* NewList(const char* name, int columns, QWidget* pane, int iconColumns = 1) {
    auto* view = new QTreeView(pane);
    view->setObjectName(QString::fromLatin1(name));
    // The placeholder model only gives the header its columns, so widths can be set before the
    // real model arrives.
    view->setModel(new QStandardItemModel(0, columns, view));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    QHeaderView* header = view->header();
    // No section can be made narrower than the fixed first column.
    header->setMinimumSectionSize(kFixedFirstColumnWidth);
    // Only column 0 is locked; a second icon column gets the narrow width but stays resizable.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    for (int column = 0; column < iconColumns; ++column)
        header->resizeSection(column, kFixedFirstColumnWidth);
    pane->layout()->addWidget(view);
    return view;
}

/// A list whose column widths are stored: the last column keeps its own width instead of
/// stretching to the edge, so what is saved is what was set.
QTreeView* NewContainerList(const char* name, int columns, QWidget* pane) {
    QTreeView* view = NewList(name, columns, pane);
    // Without this the last section would stretch to the view's edge, and reading it back would
    // give the view's width rather than the width that was set.
    view->header()->setStretchLastSection(false);
    return view;
}

// widths[i] goes to section i + 1; column 0 is always put back to the fixed width.
template <std::size_t N> void SetColumnWidths(QTreeView* view, const std::array<int, N>& widths) {
    QHeaderView* header = view->header();
    header->resizeSection(0, kFixedFirstColumnWidth);
    for (std::size_t i = 0; i < N; ++i)
        header->resizeSection(static_cast<int>(i) + 1, widths[i]);
}

// Reads sections 1 to N back in the same positions SetColumnWidths writes, skipping the fixed
// column.
template <std::size_t N> void ReadColumnWidths(const QTreeView* view, std::array<int, N>& widths) {
    for (std::size_t i = 0; i < N; ++i)
        widths[i] = view->header()->sectionSize(static_cast<int>(i) + 1);
}

} // namespace

LinksPage::LinksPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Three columns: the check box, the title and the address.
    m_list = NewContainerList("LinksList", 3, this);
    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("LinksButtons"));
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The button row sits under the list and starts empty; the links controller fills it.
    layout->addWidget(m_buttons);
}

MainPages::MainPages(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("MainPages"));
    // Position i of m_splitPages belongs to kSplitPages[i], so these two must stay in the same
    // order.
    constexpr MainPage kSplitPages[] = {MainPage::Feeds, MainPage::Folders, MainPage::NewsBins};
    for (std::size_t i = 0; i < m_splitPages.size(); ++i) {
        m_splitPages[i] = new SplitPage(this);
        ConnectDividers(m_splitPages[i], kSplitPages[i]);
    }
    m_splitPages[0]->setObjectName(QStringLiteral("FeedsPage"));
    m_splitPages[1]->setObjectName(QStringLiteral("FoldersPage"));
    m_splitPages[2]->setObjectName(QStringLiteral("NewsBinsPage"));
    m_search = new SearchPage(this);
    m_search->setObjectName(QStringLiteral("SearchPage"));
    ConnectDividers(m_search, MainPage::Search);
    m_links = new LinksPage(this);
    m_links->setObjectName(QStringLiteral("LinksPage"));

    SplitPage* feeds = m_splitPages[0];
    SplitPage* folders = m_splitPages[1];
    SplitPage* bins = m_splitPages[2];
    m_lists[kFeedList] = NewContainerList("FeedList", 4, feeds->LeftPane());
    m_lists[kFeedItemList] = NewList("FeedItemList", 5, feeds->ItemsPane());
    m_lists[kFolderList] = NewContainerList("FolderList", 4, folders->LeftPane());
    m_lists[kFolderItemList] = NewList("FolderItemList", 6, folders->ItemsPane(), 2);
    m_lists[kNewsBinList] = NewContainerList("NewsBinList", 3, bins->LeftPane());
    m_lists[kNewsBinItemList] = NewList("NewsBinItemList", 6, bins->ItemsPane(), 2);
    m_lists[kSearchFeedList] = NewList("SearchFeedList", 2, m_search->ControlsPane());
    m_lists[kSearchResultList] = NewList("SearchResultList", 6, m_search->ResultsPane(), 2);
    // The links list is built by LinksPage, not here.
    m_lists[kLinksList] = m_links->List();

    // Tab order is MainPage order; the texts come with BindTexts.
    for (SplitPage* page : m_splitPages)
        addTab(page, QString());
    addTab(m_search, QString());
    addTab(m_links, QString());

    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // Index -1 means no tab; during ApplyLayout the page switches it makes are not reported.
        if (!m_restoring && index >= 0)
            Q_EMIT pageChanged(static_cast<MainPage>(index));
    });
}

MainPages::~MainPages() {
    // Tearing the tabs down moves the current page; that is no page change to act on.
    blockSignals(true);
}

void MainPages::ConnectDividers(DividedPage* page, MainPage which) {
    connect(page, &DividedPage::leftDividerMoved, this,
            [this, which](int px) { Q_EMIT dividerMoved(which, DividerSide::Left, px); });
    connect(page, &DividedPage::rightDividerMoved, this,
            [this, which](int px) { Q_EMIT dividerMoved(which, DividerSide::Right, px); });
}

SplitPage* MainPages::Page(MainPage page) const {
    const auto index = static_cast<std::size_t>(page);
    // Search and Links have no split page and give nullptr, so callers must check the result.
    return index < m_splitPages.size() ? m_splitPages[index] : nullptr;
}

QWidget* MainPages::SearchBrowserPane() const {
    return m_search->BrowserPane();
}

MainPage MainPages::CurrentPage() const {
    // The cast holds because tabs were added in MainPage order.
    return static_cast<MainPage>(currentIndex());
}

void MainPages::BindTexts() {
    for (int i = 0; i < kMainPageCount; ++i)
        setTabText(i, translate(kTabTexts[i]));
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        const ListTexts& texts = kListTexts[i];
        if (texts.hint != nullptr)
            m_lists[i]->setToolTip(translate(texts.hint));
        // The model may still be the placeholder or may already be a ListModel; both take the
        // headings through setHeaderData.
        QAbstractItemModel* model = m_lists[i]->model();
        int column = 0;
        for (const char* heading : texts.headings) {
            // Headings go by column position; a null key gives an empty heading.
            model->setHeaderData(column++, Qt::Horizontal,
                                 heading != nullptr ? translate(heading) : QString());
        }
    }
    // Folders and NewsBins are split pages, so Page never returns null here.
    Page(MainPage::Folders)->BrowserPane()->setToolTip(translate("LNG_MainForm_Folders_Item_Hint"));
    Page(MainPage::NewsBins)
        ->BrowserPane()
        ->setToolTip(translate("LNG_MainForm_NewsBinsTabSheet_EmbeddedWB_Hint"));
    m_search->BrowserPane()->setToolTip(translate("LNG_MainForm_Search_Message_Hint"));
}

void MainPages::ApplyLayout(const LayoutParameters& layout) {
    // m_restoring stays set for the whole restore so the setCurrentIndex calls below emit no
    // pageChanged.
    m_restoring = true;
    // A mode switch first halves the right side as the View action does; the stored extent
    // replaces that half at once, measured along the axis the mode has just chosen.
    const auto restoreSplit = [this](MainPage which, const PageSplit& split) {
        setCurrentIndex(static_cast<int>(which));
        SplitPage* page = Page(which);
        // The mode is set only when either side wants three columns, so a two-column page stored
        // as two columns is left alone.
        if (split.threeColumns || page->ThreeColumns())
            page->SetThreeColumns(split.threeColumns);
        // Each restoreSplit makes its page current, so the News Bins page is current when this
        // returns.
        page->RestoreDividers(split.left, split.right);
    };
    SetColumnWidths(FeedList(), layout.columns.feedList);
    restoreSplit(MainPage::Feeds, layout.feeds);
    SetColumnWidths(FolderList(), layout.columns.folderList);
    restoreSplit(MainPage::Folders, layout.folders);
    // The search dividers are restored without switching to the search tab.
    m_search->RestoreDividers(layout.searchLeft, layout.searchRight);
    SetColumnWidths(LinksList(), layout.columns.linksList);
    SetColumnWidths(NewsBinList(), layout.columns.newsBinList);
    restoreSplit(MainPage::NewsBins, layout.newsBins);
    m_restoring = false;
}

void MainPages::SetSplitMode(MainPage page, bool threeColumns) {
    SplitPage* split = Page(page);
    if (split == nullptr)
        return;
    // Split mode is set on the page before splitModeChanged is emitted, so listeners see the new
    // mode; Search and Links return without a signal.
    split->SetThreeColumns(threeColumns);
    Q_EMIT splitModeChanged(page, threeColumns);
}

::ListColumnWidths MainPages::ListColumnWidths() const {
    ::ListColumnWidths widths;
    // The same four lists ApplyLayout restores, read in the same section positions.
    ReadColumnWidths(FeedList(), widths.feedList);
    ReadColumnWidths(FolderList(), widths.folderList);
    ReadColumnWidths(LinksList(), widths.linksList);
    ReadColumnWidths(NewsBinList(), widths.newsBinList);
    return widths;
}
