// The Search page builds a search index that is not complete before its first search, with
// progress and Stop, and a stopped build leaves later searches to what the index covers.
#include "organise/search.h"
#include "organise/ui/search_models.h"
#include "organise/ui/search_page_controller.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "views/ui/main_pages.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh temporary database holding 12000 items stored before the search index was
// created, so the index starts empty and the page's first search has all of it to build.
class SearchIndexBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("s.rdb").toStdString());
        PrepareDatabase(*m_db);
        // One transaction around all 12000 inserts, committed before the index is created.
        TransactionGuard transaction(*m_db);
        // Every seventh row (i = 0, 7, ..., 11998) gets a title matching "election": 1714 + 1 =
        // 1715 rows, the count the first test checks. feed_id cycles through 1, 2 and 3.
        for (int i = 0; i < 12000; ++i)
            m_db->Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                          "read) VALUES (?, '2026-02-02 10:00:00', ?, 'a short description', "
                          "'me', 0)",
                          {1 + i % 3, i % 7 == 0 ? "Election news" : "Weather report"});
        transaction.commit();
        // Stored before the index, as in a database from before it: all of it to build.
        ASSERT_TRUE(CreateSearchIndex(*m_db));
        m_pages.resize(1000, 700);
        m_page = std::make_unique<SearchPageController>(
            SearchPageController::Parts{m_db.get(), &m_pages, nullptr,
                                        [] {
                                            return true;
                                        }},
            nullptr);
        m_page->FillFeedList();
        // The search text is set here, so each test only has to call Start.
        m_page->SearchText()->setText(QStringLiteral("election"));
    }

    // Polls every 20 ms for at most 30 s. QTest::qWait processes Qt events while it waits, so
    // queued work on the page can go on, and false on timeout lets the caller's ASSERT fail
    // instead of hanging.
    bool WaitForEnd() {
        QElapsedTimer clock;
        clock.start();
        while (m_page->Running() && clock.elapsed() < 30000)
            QTest::qWait(20);
        return !m_page->Running();
    }

    std::vector<int> Listed() const {
        std::vector<int> ids;
        for (int row = 0; row < m_page->ResultModel()->rowCount(); ++row)
            ids.push_back(m_page->ResultModel()->ItemIdAt(row));
        return ids;
    }

    // Gives the reference result: the same text over every feed with useIndex false, run straight
    // through RunSearch, so it does not depend on how far the index got. Each hit's id is
    // collected, and the second handler is left empty.
    std::vector<int> Scanned() {
        SearchRequest request;
        request.text = QStringLiteral("election");
        request.feeds = AllFeedIds(*m_db);
        request.useIndex = false;
        std::vector<int> ids;
        RunSearch(*m_db, request, {[&ids](SearchHit&& hit) { ids.push_back(hit.itemId); }, {}});
        return ids;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    MainPages m_pages;
    std::unique_ptr<SearchPageController> m_page;
};

TEST_F(SearchIndexBuildTest, FirstSearchBuildsTheIndexThenSearches) {
    m_page->Start();
    // Start returns while the build is still running, with Start disabled and Stop enabled until
    // the end.
    EXPECT_TRUE(m_page->Running());
    EXPECT_FALSE(m_page->StartButton()->isEnabled());
    EXPECT_TRUE(m_page->StopButton()->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(ReadSearchIndexState(*m_db).Complete());
    // The page's rows must be exactly the scan's ids, in the same order.
    EXPECT_EQ(Listed(), Scanned());
    EXPECT_EQ(Listed().size(), 12000u / 7 + 1);
    EXPECT_TRUE(m_page->StartButton()->isEnabled());
}

TEST_F(SearchIndexBuildTest, StopEndsTheBuildAndLaterSearchesDoNotWaitForIt) {
    m_page->Start();
    // Stop comes straight after Start. The checks below expect the build cut short, nothing listed
    // and the progress bar hidden again.
    m_page->Stop();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(ReadSearchIndexState(*m_db).Complete());
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(m_page->StartButton()->isEnabled());
    EXPECT_FALSE(m_page->Progress()->isVisible());

    m_page->Start();
    ASSERT_TRUE(WaitForEnd());
    // The second Start does not resume the build, yet its results still equal the scan.
    EXPECT_FALSE(ReadSearchIndexState(*m_db).Complete()) << "not built again";
    EXPECT_EQ(Listed(), Scanned());
}

} // namespace
