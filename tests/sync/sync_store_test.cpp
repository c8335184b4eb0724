// The database side of a synchronisation: the server's lists applied, its items stored as a
// check stores them, its state applied against what is still queued here.
#include "core/date_helpers.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"
#include "sync/sync_run.h"
#include "sync/sync_store.h"
#include "views/item_state.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

RemoteItem Item(std::int64_t id, const std::string& title, std::int64_t crawlMsec,
                bool read = false, bool starred = false) {
    RemoteItem item;
    item.id = id;
    item.streamId = "feed/1";
    item.title = title;
    item.contentHtml = "<p>" + title + "</p>";
    item.link = "http://example.org/" + title;
    item.published = 1700000000 + id;
    item.crawlTimeMsec = crawlMsec;
    item.read = read;
    item.starred = starred;
    return item;
}

class SyncStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("sync.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("DELETE FROM feeds");
        m_db->Execute("DELETE FROM groups");
        SaveSyncAccount(*m_db, {"http://127.0.0.1:1/api/greader.php", "alice"});
    }
    /// Two labels and three subscriptions, one without a label.
    void Subscribe() {
        const std::vector<RemoteLabel> labels{{"user/-/label/News", "News"},
                                              {"user/-/label/Tech", "Tech"}};
        const std::vector<RemoteSubscription> subscriptions{
            {"feed/1", "One", "http://example.org/1.xml", "http://example.org/", {"News"}},
            {"feed/2", "Two", "http://example.org/2.xml", "", {"Tech"}},
            {"feed/3", "Three", "http://example.org/3.xml", "", {}}};
        ApplyRemoteSubscriptions(*m_db, labels, subscriptions);
        m_feed = FeedOf("feed/1");
    }
    int FeedOf(const std::string& streamId) {
        const TSQLiteTable row =
            m_db->Query("SELECT feed_id FROM sync_feeds WHERE stream_id=?", {streamId});
        return row.RowCount() > 0 ? row.IntegerField(0) : 0;
    }
    int ItemOf(std::int64_t serverId) {
        const TSQLiteTable row = m_db->Query("SELECT item_id FROM sync_items WHERE server_id=?",
                                             {static_cast<long long>(serverId)});
        return row.RowCount() > 0 ? row.IntegerField(0) : 0;
    }
    int Integer(const std::string& sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }
    std::string Text(const std::string& sql, SqlParams params = {}) {
        return m_db->Query(sql, params).TextField(0);
    }
    int ReadOf(int itemId) { return Integer("SELECT read FROM items WHERE item_id=?", {itemId}); }
    int ColorOf(int itemId) {
        return Integer("SELECT item_color FROM items WHERE item_id=?", {itemId});
    }
    void Store(const std::vector<RemoteItem>& items) {
        (void)StoreRemoteItems(*m_db, "feed/1", items);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    int m_feed = 0;
};

TEST_F(SyncStoreTest, SubscriptionsBecomeFeedsInTheGroupsOfTheirLabelsAndFollowTheServer) {
    // A local feed beside them, and a local group the server's label takes over.
    m_db->Execute("INSERT INTO groups (group_title) VALUES ('News')");
    const int newsGroup = static_cast<int>(m_db->LastInsertId());
    m_db->Execute("INSERT INTO feeds (group_id, xml_url, title, items_total, items_read) VALUES "
                  "(?, 'http://local.example/rss', 'Local', 0, 0)",
                  {newsGroup});
    const int local = static_cast<int>(m_db->LastInsertId());
    Subscribe();
    EXPECT_EQ(Integer("SELECT count(*) FROM feeds"), 4);
    EXPECT_EQ(Integer("SELECT group_id FROM feeds WHERE feed_id=?", {m_feed}), newsGroup);
    EXPECT_EQ(Text("SELECT g.group_title FROM feeds f JOIN groups g ON g.group_id=f.group_id "
                   "WHERE f.feed_id=?",
                   {FeedOf("feed/2")}),
              "Tech");
    EXPECT_EQ(Integer("SELECT group_id FROM feeds WHERE feed_id=?", {FeedOf("feed/3")}), 0);
    EXPECT_EQ(Text("SELECT link FROM feeds WHERE feed_id=?", {m_feed}), "http://example.org/");

    // The same lists again change nothing.
    const std::vector<RemoteLabel> labels{{"user/-/label/News", "News"},
                                          {"user/-/label/Tech", "Tech"}};
    std::vector<RemoteSubscription> subscriptions{
        {"feed/1", "One", "http://example.org/1.xml", "http://example.org/", {"News"}},
        {"feed/2", "Two", "http://example.org/2.xml", "", {"Tech"}},
        {"feed/3", "Three", "http://example.org/3.xml", "", {}}};
    EXPECT_FALSE(ApplyRemoteSubscriptions(*m_db, labels, subscriptions).Any());

    // Renamed and moved on the server; feed 3 and the Tech label gone from it.
    subscriptions[0].title = "One renamed";
    subscriptions[0].labels = {"Tech"};
    subscriptions.erase(subscriptions.begin() + 1, subscriptions.end());
    Store({Item(5, "a", 1000)});
    const std::vector<RemoteLabel> onlyTech{{"user/-/label/Tech", "Tech"}};
    const SubscriptionsApplied applied = ApplyRemoteSubscriptions(*m_db, onlyTech, subscriptions);
    EXPECT_EQ(applied.feedsChanged, std::vector<int>{m_feed});
    EXPECT_EQ(applied.feedsRemoved.size(), 2u);
    EXPECT_EQ(Text("SELECT title FROM feeds WHERE feed_id=?", {m_feed}), "One renamed");
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=?", {m_feed}), 1);
    // The News group keeps the local feed, so it stays, as a local group.
    EXPECT_EQ(Integer("SELECT count(*) FROM groups WHERE group_id=?", {newsGroup}), 1);
    EXPECT_FALSE(LabelOfGroup(*m_db, newsGroup));
    EXPECT_EQ(Text("SELECT title FROM feeds WHERE feed_id=?", {local}), "Local");
    EXPECT_EQ(Integer("SELECT count(*) FROM feeds"), 2);
}

TEST_F(SyncStoreTest, PulledItemsGoThroughTheDuplicateRuleAndKeepTheServersState) {
    Subscribe();
    Store({Item(10, "a", 1000, true), Item(11, "b", 1001, false, true), Item(12, "c", 1002)});
    EXPECT_EQ(Integer("SELECT items_total FROM feeds WHERE feed_id=?", {m_feed}), 3);
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_feed}), 1);
    EXPECT_EQ(ReadOf(ItemOf(10)), 1);
    EXPECT_EQ(ColorOf(ItemOf(11)), kStarredItemColor);
    // New rows wait for the folder rules like a check's.
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersaddqueue"), 3);
    // The server's own state is not sent back to it.
    EXPECT_TRUE(PendingSyncChanges(*m_db, 100).empty());

    // The same page again: known by its ids. Another id with the same texts: a duplicate.
    RemoteItem again = Item(13, "c", 1003);
    again.published = Item(12, "c", 0).published;
    const RemoteItemsStored second =
        StoreRemoteItems(*m_db, "feed/1", std::vector<RemoteItem>{Item(12, "c", 1002), again});
    EXPECT_EQ(second.known, 1);
    EXPECT_EQ(second.duplicate, 1);
    EXPECT_EQ(second.stored, 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM items"), 3);
    // A stream that is no feed here stores nothing.
    EXPECT_EQ(StoreRemoteItems(*m_db, "feed/99", std::vector<RemoteItem>{Item(20, "z", 1)}).feedId,
              0);
}

// A feed the program checked before the server took it over holds rows the duplicate rule
// finds again in the server's items: each is linked to its server id instead, so the server's
// marks reach it and a later pull knows it. Read or starred on either side stays so, and what
// the server lacks is queued for it.
TEST_F(SyncStoreTest, AnItemAlreadyStoredHereIsLinkedToItsServerIdAndTheStatesMeet) {
    Subscribe();
    const auto stored = [&](const std::string& title, std::int64_t id, bool read, int color) {
        const RemoteItem like = Item(id, title, 0);
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, link, description, read, "
                      "item_color) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {m_feed,
                       FormatTimestamp(QDateTime::fromSecsSinceEpoch(like.published)).toStdString(),
                       title, like.link, like.contentHtml, read ? 1 : 0, color});
        return static_cast<int>(m_db->LastInsertId());
    };
    const int a = stored("a", 10, true, 0);
    const int b = stored("b", 11, false, kStarredItemColor);
    const int c = stored("c", 12, false, 0);
    m_db->Execute("UPDATE feeds SET items_total=3, items_read=1 WHERE feed_id=?", {m_feed});

    const RemoteItemsStored first = StoreRemoteItems(
        *m_db, "feed/1",
        std::vector<RemoteItem>{Item(10, "a", 1000), Item(11, "b", 1001, true),
                                Item(12, "c", 1002, false, true), Item(13, "d", 1003)});
    EXPECT_EQ(first.stored, 1);
    EXPECT_EQ(first.linked, 3);
    EXPECT_EQ(ItemOf(10), a);
    EXPECT_EQ(ItemOf(11), b);
    EXPECT_EQ(ItemOf(12), c);
    EXPECT_EQ(ReadOf(a), 1);
    EXPECT_EQ(ReadOf(b), 1);
    EXPECT_EQ(ColorOf(b), kStarredItemColor);
    EXPECT_EQ(ColorOf(c), kStarredItemColor);
    EXPECT_EQ(Integer("SELECT items_total FROM feeds WHERE feed_id=?", {m_feed}), 4);
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_feed}), 2);
    std::vector<std::pair<StateChangeKind, std::int64_t>> queued;
    for (const QueuedChange& change : PendingSyncChanges(*m_db, 100))
        queued.emplace_back(change.change.kind, change.change.itemId);
    EXPECT_EQ(queued, (std::vector<std::pair<StateChangeKind, std::int64_t>>{
                          {StateChangeKind::Read, 10}, {StateChangeKind::Star, 11}}));

    // The next page of the same items: all known by their ids now.
    const RemoteItemsStored again = StoreRemoteItems(
        *m_db, "feed/1", std::vector<RemoteItem>{Item(10, "a", 1000), Item(11, "b", 1001, true)});
    EXPECT_EQ(again.known, 2);
    EXPECT_EQ(again.linked, 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM items"), 4);
}

TEST_F(SyncStoreTest, TheQueueIsReadInOrderAndOnlyWhatWasSentIsForgotten) {
    Subscribe();
    Store({Item(10, "a", 1000), Item(11, "b", 1001)});
    const std::vector<int> a{ItemOf(10)}, b{ItemOf(11)};
    SetItemsRead(*m_db, ItemSource::Feed, m_feed, b, true);
    SetItemsColor(*m_db, ItemSource::Feed, a, kStarredItemColor);
    std::vector<QueuedChange> queued = PendingSyncChanges(*m_db, 100);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].change.kind, StateChangeKind::Read);
    EXPECT_EQ(queued[0].change.itemId, 11);
    EXPECT_EQ(queued[1].change.kind, StateChangeKind::Star);
    EXPECT_EQ(queued[1].change.itemId, 10);

    // A change made while the first ones were on their way is not forgotten with them.
    SetItemsRead(*m_db, ItemSource::Feed, m_feed, a, true);
    const std::vector<std::int64_t> sent{queued[0].rowId, queued[1].rowId};
    ForgetSyncChanges(*m_db, sent);
    queued = PendingSyncChanges(*m_db, 100);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].change.kind, StateChangeKind::Read);
    EXPECT_EQ(queued[0].change.itemId, 10);
}

TEST_F(SyncStoreTest, TheServersStateGivesWayToALocalChangeNotYetSent) {
    Subscribe();
    Store({Item(10, "a", 1000), Item(11, "b", 1001, true), Item(12, "c", 1002, false, true),
           Item(13, "d", 1003)});
    // Here: 13 marked read, not yet sent.
    const std::vector<int> d{ItemOf(13)};
    SetItemsRead(*m_db, ItemSource::Feed, m_feed, d, true);

    // The server: 10 read, 11 unread again, 13 still unread; 10 starred, 12 no longer.
    const RemoteStateApplied applied = ApplyRemoteReadState(*m_db, {11, 12, 13}, true, {10}, true);
    EXPECT_EQ(applied.readItems, std::vector<int>{ItemOf(10)});
    EXPECT_EQ(applied.unreadItems, std::vector<int>{ItemOf(11)});
    EXPECT_EQ(applied.starredItems, std::vector<int>{ItemOf(10)});
    EXPECT_EQ(applied.unstarredItems, std::vector<int>{ItemOf(12)});
    EXPECT_EQ(ReadOf(ItemOf(13)), 1);
    EXPECT_EQ(applied.feeds, std::vector<int>{m_feed});
    EXPECT_EQ(Integer("SELECT items_read FROM feeds WHERE feed_id=?", {m_feed}), 2);
    // Only the local change waits to be sent.
    ASSERT_EQ(PendingSyncChanges(*m_db, 100).size(), 1u);

    // A set cut at its limit: absence says nothing.
    const RemoteStateApplied partial = ApplyRemoteReadState(*m_db, {}, false, {}, false);
    EXPECT_EQ(partial.Changed(), 0);
}

TEST_F(SyncStoreTest, MarkingAFeedReadLeavesAnItemTheServerTookInLaterUnread) {
    Subscribe();
    Store({Item(10, "a", 1000), Item(11, "b", 2000)});
    MarkFeedAsRead(*m_db, m_feed);
    const std::vector<QueuedChange> queued = PendingSyncChanges(*m_db, 100);
    ASSERT_EQ(queued.size(), 1u); // one change for the stream, none per item
    EXPECT_EQ(queued[0].change.kind, StateChangeKind::MarkStreamRead);
    EXPECT_EQ(queued[0].change.streamId, "feed/1");
    EXPECT_EQ(queued[0].change.olderThanUsec, OlderThanOf(2000));

    // A newer item arrives before the mark is sent; the server still lists all as unread.
    Store({Item(12, "c", 3000)});
    ApplyRemoteReadState(*m_db, {10, 11, 12}, true, {}, true);
    EXPECT_EQ(ReadOf(ItemOf(10)), 1);
    EXPECT_EQ(ReadOf(ItemOf(11)), 1);
    EXPECT_EQ(ReadOf(ItemOf(12)), 0);
    EXPECT_EQ(Integer("SELECT items_total - items_read FROM feeds WHERE feed_id=?", {m_feed}), 1);
}

TEST_F(SyncStoreTest, AnotherAccountStartsOverAndLogoutLeavesTheFeedsLocal) {
    Subscribe();
    Store({Item(10, "a", 1000)});
    RecordSyncSuccess(*m_db, 1700000000, 1000);
    RecordSyncFailure(*m_db, 1700000100, "server down");
    std::optional<SyncAccountRow> account = LoadSyncAccount(*m_db);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->watermarkMsec, 1000);
    EXPECT_EQ(account->lastSyncSecs, 1700000000);
    EXPECT_EQ(account->lastError, "server down");

    // The same account again keeps everything.
    SaveSyncAccount(*m_db, {"http://127.0.0.1:1/api/greader.php", "alice"}, 30);
    EXPECT_EQ(LoadSyncAccount(*m_db)->intervalMinutes, 30);
    EXPECT_TRUE(StreamIdOfFeed(*m_db, m_feed));

    SaveSyncAccount(*m_db, {"http://127.0.0.1:1/api/greader.php", "bob"});
    EXPECT_EQ(LoadSyncAccount(*m_db)->watermarkMsec, 0);
    EXPECT_FALSE(StreamIdOfFeed(*m_db, m_feed));
    EXPECT_EQ(Integer("SELECT count(*) FROM items"), 1);

    RemoveSyncAccount(*m_db);
    EXPECT_FALSE(LoadSyncAccount(*m_db));
    EXPECT_TRUE(SynchronisedFeeds(*m_db).empty());
    EXPECT_EQ(Integer("SELECT count(*) FROM feeds"), 3);
}

// A failed sync marks every synchronised feed with its reason, as a failed check marks a feed,
// and the next sync that succeeds clears the marks; the program's own feeds are not concerned.
TEST_F(SyncStoreTest, AFailedSyncMarksEverySynchronisedFeedUntilOneSucceeds) {
    Subscribe();
    m_db->Execute("INSERT INTO feeds (group_id, xml_url, title) VALUES (0, "
                  "'http://example.org/local.xml', 'Local')");
    const std::vector<int> synchronised{FeedOf("feed/1"), FeedOf("feed/2"), FeedOf("feed/3")};
    EXPECT_EQ(LastSyncMarks(*m_db).failure, "");

    // Nothing listens on the account's port: the sync fails at its login.
    GreaderConnection quick;
    quick.connectTimeout = std::chrono::milliseconds(2000);
    const SyncReport report = RunSync(*m_db, "password", quick);
    ASSERT_TRUE(report.error.Failed());
    SyncFeedMarks marks = LastSyncMarks(*m_db);
    EXPECT_EQ(marks.failure, report.error.message);
    EXPECT_FALSE(marks.failure.empty());
    EXPECT_EQ(marks.feedIds, synchronised);

    RecordSyncSuccess(*m_db, 1700000200, 0);
    marks = LastSyncMarks(*m_db);
    EXPECT_EQ(marks.failure, "");
    EXPECT_EQ(marks.feedIds, synchronised);
    RemoveSyncAccount(*m_db);
    EXPECT_TRUE(LastSyncMarks(*m_db).feedIds.empty());
}

} // namespace
