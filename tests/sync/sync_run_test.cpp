// One sync against a real server, as the engine reports it to the window.
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/freshrss_instance.h"
#include "support/local_http_server.h"
#include "sync/sync_run.h"
#include "sync/sync_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

class SyncRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        m_server = FreshRssInstance::Start(why);
        if (!m_server)
            GTEST_SKIP() << why;
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("run.rdb").toStdString());
        PrepareDatabase(*m_db);
    }
    /// A feed of `items` items, the newest first; more items later keep the earlier ones.
    void Serve(const std::string& name, int items) { ServeNumberedFeed(m_feeds, name, items); }
    /// The server subscribes to a served feed; its stream id.
    std::string ServerSubscribes(const std::string& name, int items) {
        Serve(name, items);
        GreaderClient client({m_server->ApiRoot(), m_server->User()});
        EXPECT_FALSE(client.Login(m_server->ApiPassword()).Failed());
        std::string stream;
        EXPECT_FALSE(client.QuickAdd(m_feeds.Url("/" + name + ".xml"), stream).Failed());
        return stream;
    }
    SyncReport Sync() {
        SyncReport report = RunSync(*m_db, m_server->ApiPassword());
        EXPECT_FALSE(report.error.Failed()) << report.error.message;
        return report;
    }
    int FeedOf(const std::string& stream) {
        return m_db->Query("SELECT feed_id FROM sync_feeds WHERE stream_id=?", {stream})
            .IntegerField(0);
    }
    static std::map<int, int> ByFeed(const SyncReport& report) {
        std::map<int, int> counts;
        int total = 0;
        for (const SyncReport::FeedNewItems& feed : report.newItemsByFeed) {
            EXPECT_FALSE(counts.contains(feed.feedId)) << "feed " << feed.feedId << " twice";
            counts[feed.feedId] = feed.count;
            total += feed.count;
        }
        EXPECT_EQ(total, report.itemsStored);
        return counts;
    }

    LocalHttpServer m_feeds;
    std::unique_ptr<FreshRssInstance> m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

// The report counts each feed's new items, so the window can tell them as a check's are: the
// first sync every item of each feed, a later one only what the server fetched since.
TEST_F(SyncRunTest, TheReportCountsEachFeedsNewItems) {
    const std::string one = ServerSubscribes("one", 3);
    const std::string two = ServerSubscribes("two", 2);
    ASSERT_FALSE(
        SyncLogin(*m_db, m_server->BaseUrl(), m_server->User(), m_server->ApiPassword()).Failed());
    const std::map<int, int> first = ByFeed(Sync());
    EXPECT_EQ(first, (std::map<int, int>{{FeedOf(one), 3}, {FeedOf(two), 2}}));

    Serve("two", 6);
    m_server->Refresh();
    const std::map<int, int> later = ByFeed(Sync());
    EXPECT_EQ(later, (std::map<int, int>{{FeedOf(two), 4}}));
    EXPECT_TRUE(Sync().newItemsByFeed.empty());
}

} // namespace
