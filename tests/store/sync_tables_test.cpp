// The queue of local changes for a synchronisation server: what the triggers queue, in what
// order, what survives a rollback or a reopened file, and what a pause keeps out.
#include "retrieval/check_schedule.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Change = std::tuple<int, int, long long>; // kind, item_id, server_id

class SyncTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Open();
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("INSERT INTO feeds (feed_id, group_id, xml_url, title, items_total, "
                      "items_read, check_every, last_checked) VALUES (1, 0, 'http://a/', 'A', 0, "
                      "0, 60, ''), (2, 0, 'http://b/', 'B', 0, 0, 60, '')");
        EnsureSyncTables(*m_db);
        m_db->Execute("INSERT INTO sync_account (account_id, api_root, user_name) VALUES (1, "
                      "'http://127.0.0.1/api/greader.php', 'alice')");
        m_db->Execute("INSERT INTO sync_feeds (feed_id, stream_id) VALUES (1, 'feed/7')");
        m_synced = AddItem(1, 1000, 1700000000000);
        m_second = AddItem(1, 1001, 1700000005000);
        m_local = AddItem(2, 0, 0);
    }
    void Open() {
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("sync.rdb").toStdString());
        PrepareDatabase(*m_db);
    }
    /// An unread item of `feedId`; mapped to `serverId` unless that is 0.
    int AddItem(int feedId, long long serverId, long long crawlMsec) {
        m_db->Execute("INSERT INTO items (feed_id, title, description, item_color, read) VALUES "
                      "(?, 't', 'd', 0, 0)",
                      {feedId});
        const int itemId = static_cast<int>(m_db->LastInsertId());
        if (serverId != 0)
            m_db->Execute(
                "INSERT INTO sync_items (item_id, server_id, crawl_msec) VALUES (?, ?, ?)",
                {itemId, serverId, crawlMsec});
        return itemId;
    }
    std::vector<Change> Queue() {
        std::vector<Change> changes;
        m_db->ForEachRow(
            "SELECT kind, coalesce(item_id, 0), CAST(server_id AS TEXT) FROM sync_changes ORDER "
            "BY change_id",
            {}, [&](const TSQLiteRow& row) {
                changes.emplace_back(row.IntegerField(0), row.IntegerField(1),
                                     std::stoll(std::string(row.TextView(2))));
            });
        return changes;
    }
    void Set(const char* column, int value, int itemId) {
        m_db->Execute(std::string("UPDATE items SET ") + column + "=? WHERE item_id=?",
                      {value, itemId});
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    int m_synced = 0, m_second = 0, m_local = 0;
};

TEST_F(SyncTablesTest, ChangesOfServerItemsAreQueuedInOrderAndOthersNot) {
    Set("read", 1, m_second);
    Set("item_color", kStarredItemColor, m_synced);
    Set("read", 1, m_local);            // a local feed's item: nothing to tell
    Set("item_color", 32768, m_second); // another colour is not a star
    Set("read", 1, m_second);           // no change of state
    Set("read", 1, m_synced);
    Set("item_color", 65535, m_synced); // the star's colour replaced: unstarred
    const std::vector<Change> expected{{sync_change::kRead, m_second, 1001},
                                       {sync_change::kRead, m_synced, 1000},
                                       {sync_change::kUnstar, m_synced, 1000}};
    EXPECT_EQ(Queue(), expected);
}

TEST_F(SyncTablesTest, ALaterMarkReplacesAnUnsentOneOfTheSameState) {
    Set("read", 1, m_synced);
    Set("item_color", kStarredItemColor, m_synced);
    Set("read", 0, m_synced);
    Set("read", 1, m_synced);
    Set("read", 0, m_synced);
    // The star stays; of the four read marks the last one goes, after the star.
    const std::vector<Change> expected{{sync_change::kStar, m_synced, 1000},
                                       {sync_change::kUnread, m_synced, 1000}};
    EXPECT_EQ(Queue(), expected);
}

TEST_F(SyncTablesTest, TheQueueCommitsWithTheChangeAndSurvivesTheFile) {
    {
        TransactionGuard rolledBack(*m_db);
        Set("read", 1, m_synced);
    }
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(m_db->Query("SELECT read FROM items WHERE item_id=?", {m_synced}).IntegerField(0), 0);

    Set("read", 1, m_synced);
    Set("item_color", kStarredItemColor, m_second);
    // A deleted item forgets its server id but its mark still goes out.
    m_db->Execute("DELETE FROM items WHERE item_id=?", {m_synced});
    m_db.reset();
    Open();
    EXPECT_EQ(Queue().size(), 2u);
    EXPECT_EQ(
        m_db->Query("SELECT count(*) FROM sync_items WHERE item_id=?", {m_synced}).IntegerField(0),
        0);
}

TEST_F(SyncTablesTest, APauseKeepsTheServersOwnStateOutOfTheQueue) {
    {
        TransactionGuard transaction(*m_db);
        RunWithoutSyncQueue(*m_db, [&] {
            Set("read", 1, m_synced);
            Set("item_color", kStarredItemColor, m_second);
        });
        transaction.commit();
    }
    EXPECT_TRUE(Queue().empty());
    Set("read", 0, m_synced); // and afterwards queueing goes on
    EXPECT_EQ(Queue().size(), 1u);
    EXPECT_EQ(m_db->Query("SELECT applying FROM sync_account").IntegerField(0), 0);

    // Without an account nothing is queued at all.
    m_db->Execute("DELETE FROM sync_account");
    Set("read", 1, m_second);
    EXPECT_EQ(Queue().size(), 1u);
}

TEST_F(SyncTablesTest, MarkingAFeedReadQueuesItsStreamUpToTheNewestServerItem) {
    EXPECT_TRUE(QueueFeedMarkedRead(*m_db, 1));
    EXPECT_FALSE(QueueFeedMarkedRead(*m_db, 2));
    const TSQLiteTable row = m_db->Query(
        "SELECT kind, item_id IS NULL, stream_id, CAST(older_than_usec AS TEXT) FROM sync_changes");
    ASSERT_EQ(row.RowCount(), 1);
    EXPECT_EQ(row.IntegerField(0), sync_change::kMarkStreamRead);
    EXPECT_EQ(row.IntegerField(1), 1);
    EXPECT_EQ(row.TextField(2), "feed/7");
    // The newer item's millisecond, and not one after.
    EXPECT_EQ(row.TextField(3), "1700000005000999");
}

TEST_F(SyncTablesTest, SynchronisedFeedsAreNeverDueForTheProgramsOwnCheck) {
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(DueFeeds(*m_db, now), std::vector<int>{2});
    EXPECT_TRUE(IsSynchronisedFeed(*m_db, 1));
    m_db->Execute("DELETE FROM sync_account");
    // Without the account the feeds are the program's again.
    EXPECT_EQ(DueFeeds(*m_db, now), (std::vector<int>{1, 2}));
    EXPECT_FALSE(IsSynchronisedFeed(*m_db, 1));
}

} // namespace
