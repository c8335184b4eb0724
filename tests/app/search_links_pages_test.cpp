// The Search and Links pages in the running main window: searching with the controls, the
// result list, its sort and read countdown; the links list, its four actions and the gate
// every address leaves through.
#include "app/main_form.h"
#include "core/settings.h"
#include "organise/ui/search_models.h"
#include "organise/ui/search_page_controller.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/desktop_profile.h"
#include "support/qt_printers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/html_pages.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/link_list_model.h"
#include "views/ui/links_page_controller.h"
#include "views/ui/main_pages.h"
#include "views/ui/open_in_browser.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Polls `done` every 20 ms through QTest::qWait, which also runs the event loop, so the form's
// timers and workers move on between checks. `done` is tested before the clock, so a condition
// already true returns true at once; false comes back only after more than `timeoutMs` has passed
// with `done` still false.
template <typename Predicate> bool WaitUntil(Predicate done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

/// Two feeds: "Beta" with "news today" (unread) and "Open-source software" (read), "Alpha"
/// with "Open and free source" and "source open"; three links.
class SearchLinksPagesTest : public ::testing::Test {
protected:
    // Seeds the profile's database, opens the main window, keeps its Search and Links pages, and
    // routes every opened address into `m_opened`. A failed ASSERT here ends only SetUp; gtest
    // then skips the test body.
    void SetUp() override {
        ASSERT_TRUE(m_profile.IsValid());
        m_profile.Prepare(
            [this](TSQLiteDatabase& db) {
                // The seed rows go first so the ids, counts and orders the tests expect come from
                // these rows alone.
                db.Execute("DELETE FROM feeds");
                db.Execute("DELETE FROM items");
                // Beta is inserted before Alpha, so feed ids run opposite to title order. The
                // first test relies on this to see that the search feed list sorts by title.
                m_beta = AddFeed(db, "Beta");
                m_alpha = AddFeed(db, "Alpha");
                // The last argument is the read flag: "Open-source software" is the only item
                // stored as read.
                m_news = AddItem(db, m_beta, "2026-01-31 09:00:00", "news today", 0);
                m_openSource =
                    AddItem(db, m_beta, "2026-02-02 09:00:00", "Open-source software", 1);
                m_openFree = AddItem(db, m_alpha, "2026-02-01 09:00:00", "Open and free source", 0);
                // This item's id is not kept. The tests call it `m_openFree + 1` and so rely on
                // the next inserted row taking the next id.
                AddItem(db, m_alpha, "2026-02-03 09:00:00", "source open", 0);
                // Rows go in as C, A, B, but the list shows them by title as A, B, C. A and C are
                // saved as selected. C's address holds an `&amp;` entity, which Open selected must
                // hand on as a plain `&`.
                db.Execute("INSERT INTO linkstoopen (link_title, link_url, link_selected) VALUES "
                           "('C link', 'https://c.example/?a=1&amp;b=2', 1), "
                           "('A link', 'https://a.example/', 1), "
                           "('B link', 'https://b.example/', 0)");
            },
            true);
        m_form = m_profile.Start(QSize(1200, 800), true);
        ASSERT_NE(m_form, nullptr);
        m_search = m_form->SearchPage();
        m_links = m_form->LinksPage();
        // The replaced opener records each address and reports success, so nothing leaves the test
        // process. `m_opened` is the gate's only record.
        SetUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
    }

    // RequestExit is called only when Start gave a form. The opener is reset to empty so no later
    // test pushes into this fixture's vector after it is destroyed.
    void TearDown() override {
        if (m_form)
            m_form->RequestExit();
        SetUrlOpener({});
    }

    // Each feed's `xml_url` is the same base plus the title, so the two rows differ. `items_total`
    // is 2, matching the two items each feed gets below.
    static int AddFeed(TSQLiteDatabase& db, const std::string& title) {
        db.Execute("INSERT INTO feeds (group_id, xml_url, title, link, copyright, description, "
                   "items_total, items_read, items_pos, items_sort, items_filter, column_1_width, "
                   "column_2_width, column_3_width, feed_newspaper_filter, check_every, "
                   "last_checked) VALUES (0, ?, ?, '', '', '', 2, 0, 0, 2, 0, 80, 80, 160, 0, "
                   "3600, '2999-01-01 00:00:00')",
                   {"http://127.0.0.1:9/" + title, title});
        return static_cast<int>(db.LastInsertId());
    }

    // Binds feed, timestamp, title and read flag; every other column is fixed. Returns the new
    // `item_id`.
    static int AddItem(TSQLiteDatabase& db, int feedId, const std::string& timestamp,
                       const std::string& title, int read) {
        db.Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                   "comments, source_text, source_url, item_color, read) VALUES (?, ?, ?, "
                   "'https://example.org/', '<p>body</p>', 'me', '', '', '', 0, ?)",
                   {feedId, timestamp, title, read});
        return static_cast<int>(db.LastInsertId());
    }

    // Queries through the running form's own database and returns column 0 of the first row.
    int Integer(const char* sql, SqlParams params = {}) const {
        return m_form->Database()->Query(sql, params).IntegerField(0);
    }

    // Switches pages with the same action the menu uses. An ASSERT inside this void helper returns
    // from the helper only, not from the calling test.
    void ShowSearchPage() {
        m_form->Actions()->Action("A_View_SwitchTo_Search")->trigger();
        ASSERT_EQ(m_form->Pages()->CurrentPage(), MainPage::Search);
    }

    /// Runs a search with the controls as the user would and waits for its end.
    std::vector<int> Search(const QString& text) {
        // Fills the field and clicks Start as a user would, then waits up to 10 s for the run to
        // end. The ids come back in the result model's current row order, so an active sort shows
        // in them. On timeout the EXPECT fails but the rows found so far are still returned.
        m_search->SearchText()->setText(text);
        QTest::mouseClick(m_search->StartButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return !m_search->Running(); }, 10000));
        std::vector<int> ids;
        for (int row = 0; row < m_search->ResultModel()->rowCount(); ++row)
            ids.push_back(m_search->ResultModel()->ItemIdAt(row));
        return ids;
    }

    // Owns the profile the form runs on. `m_search` and `m_links` point into `m_form` and are
    // never deleted here.
    DesktopProfile m_profile;
    std::unique_ptr<TMainForm> m_form;
    SearchPageController* m_search = nullptr;
    LinksPageController* m_links = nullptr;
    std::vector<QUrl> m_opened;
    int m_alpha = 0, m_beta = 0;
    int m_news = 0, m_openSource = 0, m_openFree = 0;
};

TEST_F(SearchLinksPagesTest, SearchWithTheControls) {
    ShowSearchPage();
    // Feeds by title, every one ticked.
    const SearchFeedListModel* feeds = m_search->FeedModel();
    // Alpha is row 0 although it was inserted after Beta. Every feed starts ticked.
    ASSERT_EQ(feeds->rowCount(), 2);
    EXPECT_EQ(feeds->Feeds()[0].title, "Alpha");
    EXPECT_EQ(feeds->CheckedFeeds().size(), 2u);

    // "source open" holds both words yet is not expected, while "Open and free source" is. Case is
    // ignored: "open" finds "Open".
    EXPECT_EQ(Search("open source"), (std::vector<int>{m_openSource, m_openFree}));
    // After a run the controls are back to idle: Start and the text field are enabled, Stop is
    // disabled, the progress bar is hidden, and status field 0 is empty.
    EXPECT_TRUE(m_search->StartButton()->isEnabled());
    EXPECT_FALSE(m_search->StopButton()->isEnabled());
    EXPECT_TRUE(m_search->SearchText()->isEnabled());
    EXPECT_FALSE(m_search->Progress()->isVisible());
    EXPECT_TRUE(m_form->StatusText(0).isEmpty());
    const SearchResultModel* results = m_search->ResultModel();
    EXPECT_EQ(results->Row(0).feedTitle, "Beta");
    // Column 5 of the result model holds the item title.
    EXPECT_EQ(results->index(0, 5).data().toString(), "Open-source software");

    m_search->RegexpBox()->setChecked(true);
    EXPECT_EQ(Search("^News"), std::vector<int>{});
    m_search->CaseBox()->setChecked(true);
    EXPECT_EQ(Search("^News"), std::vector<int>{m_news});

    // Unticked feeds are not searched; Deselect all unticks every one.
    m_search->RegexpBox()->setChecked(false);
    // With no feed ticked the search has nothing to look in, so even "open" gives no rows.
    QTest::mouseClick(m_search->DeselectAllButton(), Qt::LeftButton);
    EXPECT_EQ(Search("open"), std::vector<int>{});
    // Row 0 is Alpha, since the list sorts by title. Only Alpha's "Open and free source" and
    // "source open" are searched and found.
    m_search->FeedModel()->setData(m_search->FeedModel()->index(0, 0), Qt::Checked,
                                   Qt::CheckStateRole);
    EXPECT_EQ(Search("open"), (std::vector<int>{m_openFree, m_openFree + 1}));

    // Leaving the page and coming back while idle ticks every feed again.
    m_form->Actions()->Action("A_View_SwitchTo_Feeds")->trigger();
    // The re-tick happens on entering the page, and only while no search runs.
    ShowSearchPage();
    EXPECT_EQ(m_search->FeedModel()->CheckedFeeds().size(), 2u);
}

TEST_F(SearchLinksPagesTest, ResultsSortByShownTextAndCountDownToRead) {
    ShowSearchPage();
    // The single letter "o" is in all four titles, so every item is a result.
    ASSERT_EQ(Search("o"), (std::vector<int>{m_news, m_openSource, m_openFree, m_openFree + 1}));
    QTreeView* view = m_search->ResultView();
    view->setCurrentIndex(m_search->ResultModel()->index(2, 2)); // "Open and free source"

    // A click on the title header: ascending by code unit, selection kept on its item.
    QHeaderView* header = view->header();
    // Clicks 5 px into section 5, the title column, at y = 5. By code unit "Open and free source"
    // comes first, because the space (0x20) sorts below '-' (0x2D) in "Open-source software".
    // Uppercase 'O' sorts below 'n' and 's'. The result order is openFree, openSource, "news
    // today", "source open", and the selection moves with openFree from row 2 to row 0.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + 5, 5));
    const SearchResultModel* results = m_search->ResultModel();
    EXPECT_EQ(results->ItemIdAt(0), m_openFree);
    EXPECT_EQ(results->ItemIdAt(3), m_openFree + 1); // "source open"
    EXPECT_EQ(view->currentIndex().row(), 0);
    // The icon column sorts nothing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, 5));
    // After the click on column 0 the order is unchanged.
    EXPECT_EQ(results->ItemIdAt(0), m_openFree);

    // The shown result is marked read after the countdown, in the list and the database.
    view->setCurrentIndex(results->index(2, 2)); // "news today"
    // After the title sort, row 2 is "news today", the only unread result. The wait allows 5 s for
    // the countdown to flag it, and the database must agree.
    const int shown = results->ItemIdAt(2);
    ASSERT_EQ(shown, m_news);
    ASSERT_EQ(results->Row(2).hit.read, 0);
    ASSERT_TRUE(WaitUntil([&] { return results->Row(2).hit.read == 1; }, 5000));
    EXPECT_EQ(Integer("SELECT read FROM items WHERE item_id=?", {shown}), 1);
}

// Start is called directly. Running is true at once, before any event is processed. While it runs,
// the inputs and Start are disabled and the result header takes no clicks, so the rows cannot be
// re-sorted mid-search.
TEST_F(SearchLinksPagesTest, StopEndsTheSearchAndFreesTheControls) {
    ShowSearchPage();
    m_search->SearchText()->setText("open");
    m_search->Start();
    EXPECT_TRUE(m_search->Running());
    EXPECT_FALSE(m_search->StartButton()->isEnabled());
    EXPECT_FALSE(m_search->TitleBox()->isEnabled());
    EXPECT_FALSE(m_search->FeedView()->isEnabled());
    EXPECT_TRUE(m_search->StopButton()->isEnabled());
    EXPECT_FALSE(m_search->ResultView()->header()->sectionsClickable());
    QTest::mouseClick(m_search->StopButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !m_search->Running(); }, 5000));
    EXPECT_TRUE(m_search->StartButton()->isEnabled());
    EXPECT_TRUE(m_search->ResultView()->header()->sectionsClickable());
    EXPECT_FALSE(m_search->Progress()->isVisible());
}

// Collects the titles in the model's row order.
std::vector<QString> Titles(const LinkListModel& model) {
    std::vector<QString> titles;
    for (const LinkRow& row : model.Rows())
        titles.push_back(row.title);
    return titles;
}

TEST_F(SearchLinksPagesTest, LinksPageActions) {
    // The model is already filled before the Links page is first shown.
    const LinkListModel& model = *m_links->Model();
    EXPECT_EQ(Titles(model), (std::vector<QString>{"A link", "B link", "C link"}));
    MainWindowActions* actions = m_form->Actions();
    actions->Action("A_View_SwitchTo_Links")->trigger();

    // Open selected: every checked address, in list order, through the gate; rows stay.
    actions->Action("A_Links_OpenSelected")->trigger();
    // Only A and C are checked; they open in list order. C's `&amp;` arrives as a literal `&`.
    // Opening removes no row and keeps both checks.
    EXPECT_EQ(m_opened,
              (std::vector<QUrl>{QUrl("https://a.example/"), QUrl("https://c.example/?a=1&b=2")}));
    EXPECT_EQ(model.CheckedIds().size(), 2u);

    // A row unticked on screen and not saved comes back ticked after a delete of another.
    m_links->Model()->setData(m_links->Model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    // Only C is checked on screen, so only C is deleted. The refilled list reads A's check back
    // from the database, where it was never cleared.
    actions->Action("A_Links_DeleteSelected")->trigger();
    EXPECT_EQ(Titles(model), (std::vector<QString>{"A link", "B link"}));
    EXPECT_EQ(model.Rows()[0].checked, true);

    // A link added from an item page shows at once, checked.
    FeedsPageController* feeds = m_form->FeedsPage();
    // An internal link made of the prefix and an item id adds that item as a link, titled after
    // the item. Lowercase 'n' sorts after 'B', so "news today" comes last.
    const std::vector<int> pageItems{m_news};
    feeds->HandlePageLink(QUrl(QString::fromLatin1(kInternalLinkPrefix) + QString::number(m_news)),
                          pageItems);
    EXPECT_EQ(Titles(model), (std::vector<QString>{"A link", "B link", "news today"}));

    // Select all and deselect all are saved at once.
    actions->Action("A_Links_DeselectAll")->trigger();
    // Both actions write at once. Select all saves 3 rows: A, B and "news today".
    EXPECT_EQ(Integer("SELECT count(*) FROM linkstoopen WHERE link_selected=1"), 0);
    actions->Action("A_Links_SelectAll")->trigger();
    EXPECT_EQ(Integer("SELECT count(*) FROM linkstoopen WHERE link_selected=1"), 3);

    // Home goes through the same gate.
    m_opened.clear();
    // Only the scheme is checked; the single recorded URL shows Home went through the same opener.
    actions->Action("A_Browse_Home")->trigger();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].scheme(), "https");

    // Unsaved checks are written at exit.
    m_links->Model()->setData(m_links->Model()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    // The check on row 2 ("news today") is cleared on screen only. The pointer is taken before
    // exit and used after it, because `m_form` still exists and has only been asked to exit. 3
    // saved minus this one leaves 2.
    TSQLiteDatabase* db = m_form->Database();
    m_form->RequestExit();
    EXPECT_EQ(db->Query("SELECT count(*) FROM linkstoopen WHERE link_selected=1").IntegerField(0),
              2);
}

TEST_F(SearchLinksPagesTest, OpeningMoreThanTenLinksAsksFirst) {
    // Nine more selected rows join A and C, making 11. FillLinkList reloads the list, since these
    // rows went straight into the database.
    for (int i = 0; i < 9; ++i)
        m_form->Database()->Execute("INSERT INTO linkstoopen (link_title, link_url, "
                                    "link_selected) VALUES ('x', ?, 1)",
                                    {"https://x.example/" + std::to_string(i)});
    m_links->FillLinkList();
    int asked = 0;
    bool answer = false;
    // The stub counts calls and returns `answer`. Refusing opens nothing; agreeing opens all 11.
    m_links->SetManyLinksQuestion([&](int count) {
        ++asked;
        EXPECT_EQ(count, 11);
        return answer;
    });
    m_links->OpenSelected();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_opened.empty());
    answer = true;
    m_links->OpenSelected();
    EXPECT_EQ(m_opened.size(), 11u);

    // Ten go without a question.
    m_links->Model()->setData(m_links->Model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    // Unticking row 0 leaves 10 checked. `asked` stays 2, so the question comes only above ten.
    m_opened.clear();
    m_links->OpenSelected();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_opened.size(), 10u);
}

} // namespace
