/*
 * Exercises the full-text index over items and the marks it keeps in items_search_state. Items up
 * to the high mark reach the index, and changes to them arrive with the write through triggers;
 * items stored above it wait for IndexNewSearchItems, and items that existed before the index
 * wait, up to unindexedUpTo, for BuildSearchIndex. SearchIndexCatchUp indexes new items on a
 * second connection opened from the same path. Each test prepares a fresh file in its own folder,
 * and several end with the integrity-check command, which makes the statement fail if the index is
 * inconsistent.
 */
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/search_index_catch_up.h"
#include "store/sqlite_database.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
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
        // Every test here needs the index, so each stops at once where SearchIndexSupported
        // reports false.
        ASSERT_TRUE(SearchIndexSupported());
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(Path());
        // PrepareDatabase gives each test the full schema, so items can be inserted straight away.
        PrepareDatabase(*m_db);
    }

    [[nodiscard]] std::string Path() const { return m_dir.filePath("s.rdb").toStdString(); }

    // All count rows go in one transaction; each is in feed 1, unread, with the same title and a
    // numbered description.
    void AddItems(int count, const std::string& title) {
        TransactionGuard transaction(*m_db);
        for (int i = 0; i < count; ++i)
            m_db->Execute("INSERT INTO items (feed_id, title, description, author, read) VALUES "
                          "(1, ?, ?, 'someone', 0)",
                          {title, "a description of some length, item " + std::to_string(i)});
        transaction.commit();
    }

    // The tests pass quoted three-letter terms such as "zeb", which match items containing those
    // letters regardless of case, as "Zebra" matching "zeb" shows.
    std::vector<int> Matching(const char* query) {
        std::vector<int> ids;
        m_db->ForEachRow("SELECT rowid FROM items_search WHERE items_search MATCH ?", {query},
                         [&ids](const TSQLiteRow& row) { ids.push_back(row.IntegerField(0)); });
        return ids;
    }

    std::vector<std::string> IndexObjects() {
        std::vector<std::string> names;
        // In LIKE an underscore matches any single character, so it is escaped to keep the pattern
        // to names that begin with items_search itself.
        m_db->ForEachRow(
            "SELECT name FROM sqlite_master WHERE name LIKE 'items\\_search%' ESCAPE '\\' "
            "ORDER BY name",
            {}, [&names](const TSQLiteRow& row) { names.emplace_back(row.TextView(0)); });
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(ItemSearchIndexTest, NewItemsAreIndexedAfterTheirStoreAndChangesAsTheyHappen) {
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    EXPECT_TRUE(ReadSearchIndexState(*m_db).Complete());
    AddItems(3, "Zebra crossing");
    // Stored above the high mark: the insert leaves them to the step after it.
    EXPECT_THAT(Matching("\"zeb\""), IsEmpty());
    EXPECT_EQ(ReadSearchIndexState(*m_db).indexedUpTo, 0);
    int asked = 0;
    // The callback asks whether to stop: it answers no on its first call and yes on its second, so
    // exactly one batch of two items goes in and the call returns false for unfinished work.
    EXPECT_FALSE(IndexNewSearchItems(
        *m_db, [&asked] { return ++asked > 1; }, 2));
    EXPECT_EQ(ReadSearchIndexState(*m_db).indexedUpTo, 2);
    EXPECT_THAT(Matching("\"zeb\""), ElementsAre(1, 2));
    // With no callback and the default batch size the third item goes in and the call returns
    // true.
    EXPECT_TRUE(IndexNewSearchItems(*m_db));
    EXPECT_EQ(ReadSearchIndexState(*m_db).indexedUpTo, 3);
    EXPECT_TRUE(IndexNewSearchItems(*m_db)) << "nothing left";

    // Below the high mark, changes reach the index with the write.
    m_db->Execute("UPDATE items SET title='Giraffe' WHERE item_id=1");
    m_db->Execute("UPDATE items SET read=1");
    // Item 1's old title stays in the index beside the new one, so it may still match "zeb"; only
    // items 2 and 3 are sure to.
    EXPECT_THAT(Matching("\"zeb\""), testing::IsSupersetOf({2, 3}));
    EXPECT_THAT(Matching("\"raf\""), ElementsAre(1));
    // Removed and changed items leave their trigrams behind, counted; marking read does not.
    m_db->Execute("DELETE FROM items WHERE item_id=3");
    // Two stale rows: one for the retitled item 1 and one for the deleted item 3; the UPDATE of
    // read added none.
    EXPECT_EQ(ReadSearchIndexState(*m_db).staleRows, 2);
    // Two stale rows are too few to ask for a new build, and CreateSearchIndex over an existing
    // index keeps the count.
    EXPECT_FALSE(ReadSearchIndexState(*m_db).WantsNewBuild());
    EXPECT_TRUE(CreateSearchIndex(*m_db));
    EXPECT_EQ(ReadSearchIndexState(*m_db).staleRows, 2) << "kept";

    // Mostly stale: started afresh, the items stored waiting for a build.
    m_db->Execute("UPDATE items_search_state SET stale_rows = 200000");
    // With 200000 stale rows against two items the index asks for a new build, and
    // CreateSearchIndex starts it afresh and empty: items 1 and 2, all that is left, wait up to
    // mark 2 for BuildSearchIndex, while the high mark also sits at 2 so only later items go to
    // IndexNewSearchItems.
    EXPECT_TRUE(ReadSearchIndexState(*m_db).WantsNewBuild());
    EXPECT_TRUE(CreateSearchIndex(*m_db));
    const SearchIndexState fresh = ReadSearchIndexState(*m_db);
    EXPECT_EQ(fresh.staleRows, 0);
    EXPECT_EQ(fresh.unindexedUpTo, 2);
    EXPECT_EQ(fresh.indexedUpTo, 2);
    EXPECT_THAT(Matching("\"zeb\" OR \"raf\""), IsEmpty());
    m_db->Execute("INSERT INTO items_search (items_search) VALUES ('integrity-check')");
}

TEST_F(ItemSearchIndexTest, BuildReportsProgressStopsAndGoesOnLater) {
    AddItems(25, "Old news");
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    // Creating the index over 25 stored items indexes none of them; all wait for a build, up to
    // item 25.
    EXPECT_EQ(ReadSearchIndexState(*m_db).unindexedUpTo, 25);
    AddItems(1, "Fresh news"); // above the high mark: the build indexes it first
    EXPECT_THAT(Matching("\"new\""), IsEmpty());

    std::vector<std::pair<int, int>> steps;
    // The callback is told items done and the total before the first batch and after each one;
    // answering false on its third call stops the build, which then returns false.
    EXPECT_FALSE(BuildSearchIndex(
        *m_db,
        [&steps](int indexed, int total) {
            steps.emplace_back(indexed, total);
            return steps.size() < 3;
        },
        10));
    // The total is 26: 25 waiting items plus the new one. Batches of ten: the first takes item 26
    // and items 25 to 16, giving 11; the second takes 15 to 6, giving 21. Items 1 to 5 remain,
    // hence the mark of 5.
    EXPECT_THAT(steps, ElementsAre(std::pair{0, 26}, std::pair{11, 26}, std::pair{21, 26}));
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
    // The second run counts only what was left by the stop: 0 of 5, then 5 of 5 after one batch.
    EXPECT_THAT(steps, ElementsAre(std::pair{0, 5}, std::pair{5, 5}));
    EXPECT_EQ(Matching("\"new\"").size(), 26u);
    m_db->Execute("INSERT INTO items_search (items_search) VALUES ('integrity-check')");
}

TEST_F(ItemSearchIndexTest, CatchUpIndexesNewItemsOnItsOwnConnectionWhenNudged) {
    ASSERT_TRUE(CreateSearchIndex(*m_db));
    AddItems(700, "Stored by a check");
    // The catch-up opens its own connection from the path, so its progress is read here through
    // m_db as another connection's writes.
    SearchIndexCatchUp catchUp(Path());
    catchUp.Nudge();
    QDeadlineTimer deadline(20000);
    // Seven hundred items may take several rounds, so the state is polled every 20 ms for up to 20
    // seconds.
    while (ReadSearchIndexState(*m_db).indexedUpTo < 700 && !deadline.hasExpired()) {
        QThread::msleep(20);
        catchUp.Nudge(); // as the idle checks go on nudging while a round is not enough
    }
    EXPECT_EQ(ReadSearchIndexState(*m_db).indexedUpTo, 700);
    EXPECT_EQ(Matching("\"che\"").size(), 700u);
    // Nothing new: a nudge changes nothing, and an in-memory database has no second connection.
    catchUp.Nudge();
    // An in-memory database cannot be opened a second time from its name, so this catch-up has
    // nothing to work on and its nudge must do no harm.
    SearchIndexCatchUp none(":memory:");
    none.Nudge();
}

TEST_F(ItemSearchIndexTest, IndexWithoutAHighMarkGetsOneAtItsHighestItemAndKeepsWhatItHolds) {
    AddItems(4, "Older index");
    ASSERT_TRUE(BuildSearchIndex(*m_db));
    // The shape indexes had before the high mark: every item above the low mark indexed.
    for (const char* trigger :
         {"items_search_insert", "items_search_update", "items_search_delete"})
        m_db->Execute(std::string("DROP TRIGGER ") + trigger);
    // Without the three triggers and the indexed_up_to column, the state table looks as it did for
    // older indexes.
    m_db->Execute("ALTER TABLE items_search_state DROP COLUMN indexed_up_to");
    const SearchIndexState old = ReadSearchIndexState(*m_db);
    EXPECT_TRUE(old.present);
    EXPECT_TRUE(old.withoutHighMark);
    // Without the column, the high mark is read from the highest item, 4, since the earlier build
    // indexed every item.
    EXPECT_EQ(old.indexedUpTo, 4);

    ASSERT_TRUE(CreateSearchIndex(*m_db));
    const SearchIndexState upgraded = ReadSearchIndexState(*m_db);
    EXPECT_FALSE(upgraded.withoutHighMark);
    EXPECT_EQ(upgraded.indexedUpTo, 4);
    // The upgrade sets the high mark at 4 and leaves nothing waiting for a build, so what the
    // index holds is kept rather than built again.
    EXPECT_EQ(upgraded.unindexedUpTo, 0);
    EXPECT_THAT(Matching("\"old\""), ElementsAre(1, 2, 3, 4)) << "not built again";
    AddItems(1, "Older still");
    m_db->Execute("UPDATE items SET title='Renamed' WHERE item_id=2");
    // Item 5 is above the new mark and not yet indexed; item 2 is below it, so its new title
    // reaches the index through the recreated trigger while its old words still match.
    EXPECT_THAT(Matching("\"old\""), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(Matching("\"ren\""), ElementsAre(2));
    EXPECT_TRUE(IndexNewSearchItems(*m_db));
    EXPECT_THAT(Matching("\"old\""), ElementsAre(1, 2, 3, 4, 5));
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
    // The file ends no larger than before the build, so the index's pages were returned to the
    // file system, not only freed inside the file.
    EXPECT_LE(QFileInfo(QString::fromStdString(Path())).size(), without);
    AddItems(1, "Items are stored as before");
    // With the triggers gone, items are stored as before and no index is reported.
    EXPECT_FALSE(ReadSearchIndexState(*m_db).present);
}

} // namespace
