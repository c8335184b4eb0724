#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ItemSearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SearchIndexSupported());
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(Path());
        PrepareDatabase(*m_db);
    }

    [[nodiscard]] std::string Path() const { return m_dir.filePath("s.rdb").toStdString(); }

    void AddItems(int count, const std::string& title) {
        TransactionGuard transaction(*m_db);
        for (int i = 0; i < count; ++i)
            m_db->Execute("INSERT INTO items (feed_id, title, description, author, read) VALUES "
                          "(1, ?, ?, 'someone', 0)",
                          {title, "a description of some length, item " + std::to_string(i)});
        transaction.commit();
    }

    std::vector<int> Matching(const char* query) {
        std::vector<int> ids;
        m_db->ForEachRow("SELECT rowid FROM items_search WHERE items_search MATCH ?", {query},
                         [&ids](const TSQLiteRow& row) { ids.push_back(row.IntegerField(0)); });
        return ids;
    }

    std::vector<std::string> IndexObjects() {
        std::vector<std::string> names;
        m_db->ForEachRow(
            "SELECT name FROM sqlite_master WHERE name LIKE 'items\\_search%' ESCAPE '\\' "
            "ORDER BY name",
            {}, [&names](const TSQLiteRow& row) { names.emplace_back(row.TextView(0)); });
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(ItemSearchIndexTest, NewDatabaseIndexesItemsAsTheyAreStored) {
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    EXPECT_TRUE(ReadSearchIndexState(*m_db).Complete());
    AddItems(3, "Zebra crossing");
    m_db->Execute("UPDATE items SET title='Giraffe' WHERE item_id=1");
    m_db->Execute("UPDATE items SET read=1");
    EXPECT_THAT(Matching("\"zeb\""), testing::IsSupersetOf({2, 3}));
    EXPECT_THAT(Matching("\"raf\""), ElementsAre(1));
    // Removed and changed items leave their trigrams behind, counted; marking read does not.
    m_db->Execute("DELETE FROM items WHERE item_id=3");
    EXPECT_EQ(ReadSearchIndexState(*m_db).staleRows, 2);
    EXPECT_FALSE(ReadSearchIndexState(*m_db).WantsNewBuild());
    EXPECT_TRUE(CreateSearchIndex(*m_db));
    EXPECT_EQ(ReadSearchIndexState(*m_db).staleRows, 2) << "kept";

    // Mostly stale: started afresh, the items stored waiting for a build.
    m_db->Execute("UPDATE items_search_state SET stale_rows = 200000");
    EXPECT_TRUE(ReadSearchIndexState(*m_db).WantsNewBuild());
    EXPECT_TRUE(CreateSearchIndex(*m_db));
    const SearchIndexState fresh = ReadSearchIndexState(*m_db);
    EXPECT_EQ(fresh.staleRows, 0);
    EXPECT_EQ(fresh.unindexedUpTo, 2);
    EXPECT_THAT(Matching("\"zeb\" OR \"raf\""), IsEmpty());
    m_db->Execute("INSERT INTO items_search (items_search) VALUES ('integrity-check')");
}

TEST_F(ItemSearchIndexTest, BuildReportsProgressStopsAndGoesOnLater) {
    AddItems(25, "Old news");
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    EXPECT_EQ(ReadSearchIndexState(*m_db).unindexedUpTo, 25);
    AddItems(1, "Fresh news"); // above the mark: indexed at once
    EXPECT_THAT(Matching("\"new\""), ElementsAre(26));

    std::vector<std::pair<int, int>> steps;
    EXPECT_FALSE(BuildSearchIndex(
        *m_db,
        [&steps](int indexed, int total) {
            steps.emplace_back(indexed, total);
            return steps.size() < 3;
        },
        10));
    EXPECT_THAT(steps, ElementsAre(std::pair{0, 25}, std::pair{10, 25}, std::pair{20, 25}));
    EXPECT_EQ(ReadSearchIndexState(*m_db).unindexedUpTo, 5);
    EXPECT_EQ(Matching("\"new\"").size(), 21u);

    steps.clear();
    EXPECT_TRUE(BuildSearchIndex(
        *m_db,
        [&steps](int indexed, int total) {
            steps.emplace_back(indexed, total);
            return true;
        },
        10));
    EXPECT_THAT(steps, ElementsAre(std::pair{0, 5}, std::pair{5, 5}));
    EXPECT_EQ(Matching("\"new\"").size(), 26u);
    m_db->Execute("INSERT INTO items_search (items_search) VALUES ('integrity-check')");
}

TEST_F(ItemSearchIndexTest, DropRemovesEverythingAndGivesTheSpaceBack) {
    EXPECT_EQ(SearchIndexBytes(*m_db), 0);
    AddItems(3000, "A title long enough to fill a few pages of the index");
    (void)m_db->Query("PRAGMA wal_checkpoint(TRUNCATE)");
    const qint64 without = QFileInfo(QString::fromStdString(Path())).size();
    ASSERT_TRUE(BuildSearchIndex(*m_db));
    EXPECT_THAT(IndexObjects(),
                ElementsAre("items_search", "items_search_config", "items_search_data",
                            "items_search_delete", "items_search_idx", "items_search_insert",
                            "items_search_nul", "items_search_state", "items_search_update"));
    EXPECT_GT(SearchIndexBytes(*m_db), 100000);

    DropSearchIndex(*m_db);
    EXPECT_THAT(IndexObjects(), IsEmpty());
    EXPECT_EQ(SearchIndexBytes(*m_db), 0);
    (void)m_db->Query("PRAGMA wal_checkpoint(TRUNCATE)");
    EXPECT_LE(QFileInfo(QString::fromStdString(Path())).size(), without);
    AddItems(1, "Items are stored as before");
    EXPECT_FALSE(ReadSearchIndexState(*m_db).present);
}

} // namespace
