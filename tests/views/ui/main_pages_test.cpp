#include "views/ui/main_pages.h"
#include "views/ui/split_page.h"
#include "views/ui/wheel_under_pointer_filter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using DividerDrop = std::tuple<MainPage, DividerSide, int>;

class MainPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pages.BindTexts();
        connect(&MainPages::pageChanged, [this](MainPage page) { m_changes.push_back(page); });
        connect(&MainPages::splitModeChanged,
                [this](MainPage page, bool three) { m_modes.emplace_back(page, three); });
        connect(&MainPages::dividerMoved, [this](MainPage page, DividerSide side, int px) {
            m_drops.emplace_back(page, side, px);
        });
    }

    template <typename Signal, typename Slot> void connect(Signal signal, Slot slot) {
        QObject::connect(&m_pages, signal, &m_pages, slot);
    }

    void Show() {
        m_pages.resize(1000, 700);
        m_pages.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pages));
    }

    /// Brings `page` to the front and lets the layout settle, as a user switching pages would.
    SplitPage* Front(MainPage page) {
        m_pages.setCurrentIndex(static_cast<int>(page));
        QApplication::processEvents();
        return m_pages.Page(page);
    }

    /// Presses the mouse on the divider's handle, drags it in several steps and releases it.
    static void Drag(QSplitter* splitter, int distance) {
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint start = handle->rect().center();
        const QPoint step = splitter->orientation() == Qt::Horizontal ? QPoint(1, 0) : QPoint(0, 1);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(handle, start + step * (distance * i / 4));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + step * distance);
    }

    static int RightSideHeight(SplitPage* page) { return page->RightDivider()->height(); }
    static int RightSideWidth(SplitPage* page) { return page->RightDivider()->width(); }

    // Declared before the pages, which report into them, so that they outlive the pages.
    std::vector<MainPage> m_changes;
    std::vector<std::pair<MainPage, bool>> m_modes;
    std::vector<DividerDrop> m_drops;
    MainPages m_pages;
};

TEST_F(MainPagesTest, PagesInTabOrderWithTheirListsAndHeadings) {
    ASSERT_EQ(m_pages.count(), kMainPageCount);
    EXPECT_EQ(m_pages.tabText(0), "Feeds");
    EXPECT_EQ(m_pages.tabText(2), "News bins");
    EXPECT_EQ(m_pages.tabText(4), "Links");
    EXPECT_EQ(m_pages.Page(MainPage::Search), nullptr);
    EXPECT_EQ(m_pages.Page(MainPage::Links), nullptr);

    struct Case {
        QTreeView* list;
        QStringList headings;
    };
    const Case cases[] = {
        {m_pages.FeedList(), {"", "Feed", "Unread", "Total"}},
        {m_pages.FeedItemList(), {"", "Published", "Author", "Title", ""}},
        {m_pages.FolderList(), {"", "Folder", "Unread", "Total"}},
        {m_pages.FolderItemList(), {"", "", "Feed", "Published", "Author", "Title"}},
        {m_pages.NewsBinList(), {"", "News bin", "Items"}},
        {m_pages.NewsBinItemList(), {"", "", "Feed", "Published", "Author", "Title"}},
        {m_pages.SearchFeedList(), {"", "Feed"}},
        {m_pages.SearchResultList(), {"", "", "Feed", "Published", "Author", "Title"}},
        {m_pages.LinksList(), {"", "Title", "Address"}},
    };
    for (const Case& c : cases) {
        QStringList headings;
        for (int i = 0; i < c.list->model()->columnCount(); ++i)
            headings << c.list->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(headings, c.headings) << c.list->objectName().toStdString();
    }
    EXPECT_TRUE(m_pages.Page(MainPage::Feeds)->isAncestorOf(m_pages.FeedList()));
    EXPECT_TRUE(
        m_pages.Page(MainPage::Folders)->ItemsPane()->isAncestorOf(m_pages.FolderItemList()));
    EXPECT_TRUE(m_pages.Search()->ResultsPane()->isAncestorOf(m_pages.SearchResultList()));
}

TEST_F(MainPagesTest, ThreeColumnsOnFoldersLeavesFeedsClassical) {
    Show();
    SplitPage* folders = Front(MainPage::Folders);
    m_pages.SetSplitMode(m_pages.CurrentPage(), true);
    QApplication::processEvents();

    EXPECT_TRUE(folders->ThreeColumns());
    EXPECT_EQ(folders->RightDivider()->orientation(), Qt::Horizontal);
    // Items pane left of the browser pane, same top.
    const QRect items = folders->ItemsPane()->geometry();
    const QRect browser = folders->BrowserPane()->geometry();
    EXPECT_EQ(items.top(), browser.top());
    EXPECT_EQ(browser.left(), items.right() + 1 + kDividerThickness);

    SplitPage* feeds = Front(MainPage::Feeds);
    EXPECT_FALSE(feeds->ThreeColumns());
    EXPECT_EQ(feeds->RightDivider()->orientation(), Qt::Vertical);
    EXPECT_EQ(feeds->BrowserPane()->geometry().top(),
              feeds->ItemsPane()->geometry().bottom() + 1 + kDividerThickness);
    EXPECT_EQ(m_modes, (std::vector<std::pair<MainPage, bool>>{{MainPage::Folders, true}}));

    // Search and Links have no split mode: nothing changes, nothing is announced.
    m_pages.SetSplitMode(MainPage::Search, true);
    m_pages.SetSplitMode(MainPage::Links, false);
    EXPECT_EQ(m_modes.size(), 1u);
}

// The mode actions reset the halves even when the mode stays the same.
TEST_F(MainPagesTest, EachModeActionResetsTheItemsPaneToHalf) {
    Show();
    SplitPage* feeds = Front(MainPage::Feeds);
    for (const bool three : {false, false, true, true, false}) {
        feeds->RestoreDividers(250, 97);
        QApplication::processEvents();
        ASSERT_EQ(feeds->ItemsPaneExtent(), 97);
        m_pages.SetSplitMode(MainPage::Feeds, three);
        QApplication::processEvents();
        const int half = (three ? RightSideWidth(feeds) : RightSideHeight(feeds)) / 2;
        EXPECT_EQ(feeds->ItemsPaneExtent(), half) << three;
        EXPECT_EQ(three ? feeds->ItemsPane()->width() : feeds->ItemsPane()->height(), half);
        EXPECT_EQ(feeds->LeftPaneWidth(), 250) << "the left divider stays where it was";
    }
    EXPECT_EQ(m_modes.size(), 5u);
}

// Start-up restores before the window is shown; the stored sizes must survive the first layout.
TEST_F(MainPagesTest, RestoredLayoutSurvivesTheFirstShowing) {
    LayoutParameters layout;
    layout.columns.feedList = {180, 61, 62};
    layout.columns.linksList = {150, 250};
    layout.feeds = {true, 230, 310};
    layout.folders = {false, 210, 170};
    layout.newsBins = {true, 190, 420};
    layout.searchLeft = 300;
    layout.searchRight = 140;
    m_pages.ApplyLayout(layout);
    EXPECT_TRUE(m_changes.empty()) << "restoring is not a page change";
    EXPECT_TRUE(m_modes.empty()) << "restoring stores nothing";
    Show();

    struct Case {
        MainPage page;
        PageSplit split;
    };
    for (const Case& c :
         {Case{MainPage::Feeds, layout.feeds}, Case{MainPage::Folders, layout.folders},
          Case{MainPage::NewsBins, layout.newsBins}}) {
        SplitPage* page = Front(c.page);
        EXPECT_EQ(page->ThreeColumns(), c.split.threeColumns);
        EXPECT_EQ(page->LeftPane()->width(), c.split.left);
        // In three-column mode the stored value is a width, not half of the right side.
        const QWidget* items = page->ItemsPane();
        EXPECT_EQ(c.split.threeColumns ? items->width() : items->height(), c.split.right);
    }
    m_pages.setCurrentIndex(static_cast<int>(MainPage::Search));
    QApplication::processEvents();
    EXPECT_EQ(m_pages.Search()->ControlsPane()->width(), 300);
    EXPECT_EQ(m_pages.Search()->ResultsPane()->height(), 140);

    ListColumnWidths expected;
    expected.feedList = {180, 61, 62};
    expected.linksList = {150, 250};
    EXPECT_EQ(m_pages.ListColumnWidths(), expected);
    EXPECT_EQ(m_pages.FeedList()->header()->sectionSize(0), kFixedFirstColumnWidth);
    EXPECT_EQ(m_pages.LinksList()->header()->sectionSize(0), kFixedFirstColumnWidth);
}

// A drag reports once, on release, what the pane measures then: the items pane's height in
// classical mode, its width in three-column mode. Positions set from code report nothing.
// (Qt places a dropped divider within a pixel of the pointer, so the distance is checked
// loosely and the report exactly.)
TEST_F(MainPagesTest, DividerDropReportsOncePerDrop) {
    Show();
    SplitPage* bins = Front(MainPage::NewsBins);
    bins->RestoreDividers(200, 150);
    QApplication::processEvents();
    EXPECT_TRUE(m_drops.empty());

    Drag(bins->RightDivider(), 40);
    ASSERT_EQ(m_drops.size(), 1u);
    const int height = bins->ItemsPane()->height();
    EXPECT_NEAR(height, 190, 1);
    EXPECT_EQ(m_drops[0], (DividerDrop{MainPage::NewsBins, DividerSide::Right, height}));

    m_pages.SetSplitMode(MainPage::NewsBins, true);
    QApplication::processEvents();
    const int half = bins->ItemsPane()->width();
    Drag(bins->RightDivider(), -30);
    ASSERT_EQ(m_drops.size(), 2u);
    const int width = bins->ItemsPane()->width();
    EXPECT_NEAR(width, half - 30, 1);
    EXPECT_EQ(m_drops[1], (DividerDrop{MainPage::NewsBins, DividerSide::Right, width}));

    Drag(bins->LeftDivider(), 25);
    ASSERT_EQ(m_drops.size(), 3u);
    EXPECT_NEAR(bins->LeftPane()->width(), 225, 1);
    EXPECT_EQ(m_drops[2],
              (DividerDrop{MainPage::NewsBins, DividerSide::Left, bins->LeftPane()->width()}));

    m_pages.setCurrentIndex(static_cast<int>(MainPage::Search));
    QApplication::processEvents();
    SearchPage* search = m_pages.Search();
    search->RestoreDividers(260, 128);
    QApplication::processEvents();
    Drag(search->RightDivider(), 12);
    Drag(search->LeftDivider(), 20);
    ASSERT_EQ(m_drops.size(), 5u);
    EXPECT_EQ(m_drops[3],
              (DividerDrop{MainPage::Search, DividerSide::Right, search->ResultsPane()->height()}));
    EXPECT_EQ(m_drops[4],
              (DividerDrop{MainPage::Search, DividerSide::Left, search->ControlsPane()->width()}));
    EXPECT_NEAR(search->ResultsPane()->height(), 140, 1);
    EXPECT_NEAR(search->ControlsPane()->width(), 280, 1);
}

// A turn the window system hands to the focused list while the pointer is over another list
// scrolls the list under the pointer, exactly once.
TEST(WheelUnderPointerFilter, TurnGoesToTheListUnderThePointerNotTheFocusedOne) {
    WheelUnderPointerFilter* filter = WheelUnderPointerFilter::Install(qApp);
    EXPECT_EQ(WheelUnderPointerFilter::Install(qApp), filter);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    QTreeView* lists[2];
    for (QTreeView*& list : lists) {
        list = new QTreeView(&window);
        auto* model = new QStandardItemModel(200, 1, list);
        for (int row = 0; row < 200; ++row)
            model->setItem(row, new QStandardItem(QString::number(row)));
        list->setModel(model);
        layout->addWidget(list);
    }
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeView* focused = lists[0];
    QTreeView* underPointer = lists[1];
    focused->setFocus();
    ASSERT_EQ(window.focusWidget(), focused);

    QWidget* viewport = underPointer->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(viewport->rect().center()));
    // The window system may place the window a moment after it is exposed; until then it
    // knows of no widget at that point and nothing can be steered.
    QElapsedTimer placed;
    placed.start();
    while (QApplication::widgetAt(global.toPoint()) != viewport && placed.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(QApplication::widgetAt(global.toPoint()), viewport);
    const auto turn = [&](QWidget* receiver) {
        QWheelEvent event(receiver->mapFromGlobal(global), global, QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it: sendEvent would clear the spontaneous flag.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(receiver, &event);
    };
    // What one turn does when it is delivered where it belongs.
    turn(viewport);
    const int oneTurn = underPointer->verticalScrollBar()->value();
    ASSERT_GT(oneTurn, 0);
    underPointer->verticalScrollBar()->setValue(0);

    turn(focused->viewport());
    EXPECT_EQ(focused->verticalScrollBar()->value(), 0);
    EXPECT_EQ(underPointer->verticalScrollBar()->value(), oneTurn);
    EXPECT_EQ(window.focusWidget(), focused);
}

} // namespace
