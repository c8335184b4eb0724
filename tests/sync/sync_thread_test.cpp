// The window's sync worker against a real server: the log-in and the sync run off the main
// thread, whose event loop keeps turning meanwhile, and the sync's database steps land in the
// main thread's connection.
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/freshrss_instance.h"
#include "support/local_http_server.h"
#include "sync/sync_store.h"
#include "sync/sync_thread.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

std::string Rss(const LocalHttpServer& feeds, int items) {
    std::string rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Worker</title>"
                      "<link>" +
                      feeds.Url("/") + "</link><description>d</description>";
    for (int i = 1; i <= items; ++i)
        rss += "<item><title>Item " + std::to_string(i) + "</title><link>" +
               feeds.Url("/" + std::to_string(i)) + "</link><description>Text " +
               std::to_string(i) + "</description></item>";
    return rss + "</channel></rss>";
}

/// Serves the event loop until `done` is set, counting the turns of a 5 ms timer.
int TurnsUntil(const bool& done) {
    int turns = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
    tick.start(5);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return turns;
}

} // namespace

TEST(SyncThread, LogsInAndSyncsOffTheMainThread) {
    std::string why;
    const auto server = FreshRssInstance::Start(why);
    if (!server)
        GTEST_SKIP() << why;
    LocalHttpServer feeds;
    feeds.Serve("/worker.xml", Rss(feeds, 5), "application/rss+xml");
    {
        GreaderClient client({ApiRootCandidates(server->BaseUrl()).front(), server->User()});
        ASSERT_FALSE(client.Login(server->ApiPassword()).Failed());
        std::string stream;
        ASSERT_FALSE(client.QuickAdd(feeds.Url("/worker.xml"), stream).Failed());
    }
    QTemporaryDir dir;
    TSQLiteDatabase db(dir.filePath("w.rdb").toStdString());
    PrepareDatabase(db);
    SyncThread thread(db);

    // A wrong password is refused without an account being made.
    bool done = false;
    SyncLoginResult login;
    ASSERT_TRUE(thread.StartLogin(server->BaseUrl(), server->User(), "wrong", {},
                                  [&](const SyncLoginResult& result) {
                                      login = result;
                                      done = true;
                                  }));
    (void)TurnsUntil(done);
    EXPECT_FALSE(login.account);
    EXPECT_EQ(login.error.kind, SyncErrorKind::WrongLogin);

    done = false;
    ASSERT_TRUE(thread.StartLogin(server->BaseUrl(), server->User(), server->ApiPassword(), {},
                                  [&](const SyncLoginResult& result) {
                                      login = result;
                                      done = true;
                                  }));
    (void)TurnsUntil(done);
    ASSERT_TRUE(login.account) << login.error.message;
    SaveSyncAccount(db, *login.account);

    done = false;
    SyncReport report;
    ASSERT_TRUE(thread.StartSync(server->ApiPassword(), {}, [&](const SyncReport& result) {
        report = result;
        done = true;
    }));
    EXPECT_FALSE(thread.StartSync(server->ApiPassword(), {}, [](const SyncReport&) {}));
    const int turns = TurnsUntil(done);
    ASSERT_FALSE(report.error.Failed()) << report.error.message;
    EXPECT_EQ(report.itemsStored, 5);
    EXPECT_EQ(db.Query("SELECT count(*) FROM sync_items").IntegerField(0), 5);
    // The loop turned while the requests ran: nothing of the sync held it up for long.
    EXPECT_GT(turns, 0);
    EXPECT_FALSE(thread.IsBusy());

    // A change the server must accept first: a refusal comes back as such.
    const auto request = [&](std::function<SyncError(GreaderClient&)> ask) {
        done = false;
        SyncError answer;
        EXPECT_TRUE(thread.StartRequest(*login.account, server->ApiPassword(), {}, std::move(ask),
                                        [&](const SyncError& error) {
                                            answer = error;
                                            done = true;
                                        }));
        (void)TurnsUntil(done);
        return answer;
    };
    const std::string stream =
        *StreamIdOfFeed(db, db.Query("SELECT feed_id FROM sync_feeds").IntegerField(0));
    EXPECT_FALSE(request([&](GreaderClient& client) {
                     return client.EditSubscription({stream, "Renamed", "", ""});
                 }).Failed());
    std::string none;
    EXPECT_EQ(request([&](GreaderClient& client) {
                  return client.QuickAdd(feeds.Url("/missing.xml"), none);
              }).kind,
              SyncErrorKind::Refused);
    // The next sync brings the server's new title.
    done = false;
    ASSERT_TRUE(thread.StartSync(server->ApiPassword(), {}, [&](const SyncReport& result) {
        report = result;
        done = true;
    }));
    (void)TurnsUntil(done);
    EXPECT_EQ(
        db.Query("SELECT title FROM feeds f JOIN sync_feeds s ON s.feed_id=f.feed_id").TextField(0),
        "Renamed");
}
