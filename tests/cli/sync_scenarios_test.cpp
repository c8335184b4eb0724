// Synchronisation with a real FreshRSS, as a user runs it: the command line against a server
// started for the test, and what each side holds afterwards.
#include "cli/cli_fixture.h"
#include "store/sqlite_database.h"
#include "support/freshrss_instance.h"
#include "views/item_state.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

using ::testing::HasSubstr;

namespace {

using Ids = std::set<std::int64_t>;

// SetUp starts a FreshRSS instance for each test and skips the test, giving the reason, when one
// cannot be started.
class SyncScenarioTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        std::string why;
        m_fresh = FreshRssInstance::Start(why);
        if (!m_fresh)
            GTEST_SKIP() << why;
    }

    /// A feed of the local server with `items` items; more items later keep the first ones.
    void ServeFeed(const std::string& name, int items) { ServeNumberedFeed(m_server, name, items); }
    /// Subscribes the server (as another device would) to a feed, filed under `label`.
    std::string ServerSubscribes(const std::string& name, int items, const std::string& label) {
        // The feed is served first so that the server's quickadd can fetch it.
        ServeFeed(name, items);
        const QJsonObject added =
            Json(m_fresh->Post("/reader/api/0/subscription/quickadd",
                               "quickadd=" + m_server.Url("/" + name + ".xml")));
        // The stream id from quickadd's answer is what Mirror uses as this feed's key.
        const std::string streamId = added.value("streamId").toString().toStdString();
        // An empty label skips the edit and leaves the subscription without a label.
        if (!label.empty())
            m_fresh->Post("/reader/api/0/subscription/edit",
                          "ac=edit&s=" + streamId + "&a=user/-/label/" + label);
        return streamId;
    }
    // Text that is not a JSON object yields an empty object, so a lookup in it gives an empty
    // value.
    static QJsonObject Json(const std::string& text) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
    /// The server's item ids of a stream, with a state left out or required.
    Ids ServerIds(const std::string& stream, const std::string& filter = {}) {
        // n=5000 asks for more ids than any test creates (1005 at most); each id arrives as a
        // decimal string.
        const QJsonObject answer = Json(
            m_fresh->Get("/reader/api/0/stream/items/ids?output=json&n=5000&s=" + stream + filter));
        Ids ids;
        for (const QJsonValue& ref : answer.value("itemRefs").toArray())
            ids.insert(ref.toObject().value("id").toString().toLongLong());
        return ids;
    }
    Ids ServerUnread() {
        // The reading list minus the items tagged read, through the xt exclusion.
        return ServerIds("user/-/state/com.google/reading-list",
                         "&xt=user/-/state/com.google/read");
    }
    Ids ServerStarred() { return ServerIds("user/-/state/com.google/starred"); }
    void ServerMarks(std::int64_t id, const std::string& tag) {
        m_fresh->Post("/reader/api/0/edit-tag", "i=" + std::to_string(id) + "&a=" + tag);
    }

    // Logs in with the bare base address; the default database is the same one Sync uses.
    CliResult Login(const QString& database = QStringLiteral("c.rdb")) {
        return Run({"sync-login", QString::fromStdString(m_fresh->BaseUrl()),
                    QString::fromStdString(m_fresh->User()), "--password-stdin"},
                   database, Password());
    }
    CliResult Sync(const QString& database = QStringLiteral("c.rdb")) {
        return Run({"sync", "--password-stdin"}, database, Password());
    }
    // The newline ends the password on standard input.
    QByteArray Password() const { return QByteArray::fromStdString(m_fresh->ApiPassword() + "\n"); }

    /// A number the database gives.
    static std::int64_t Count(TSQLiteDatabase& db, const std::string& sql) {
        const TSQLiteTable row = db.Query(sql);
        // A query with no row gives 0, so a missing row reads the same as a zero count.
        return row.RowCount() > 0 ? row.IntegerField(0) : 0;
    }
    // Maps a server id to the local item through sync_items, or to 0 when there is no link.
    static int LocalItem(TSQLiteDatabase& db, std::int64_t serverId) {
        const TSQLiteTable row = db.Query("SELECT item_id FROM sync_items WHERE server_id=?",
                                          {static_cast<long long>(serverId)});
        return row.RowCount() > 0 ? row.IntegerField(0) : 0;
    }
    /// Everything a sync decides, by the server's ids: feeds with title and group, items with
    /// their state.
    static std::map<std::string, std::string> Mirror(TSQLiteDatabase& db) {
        std::map<std::string, std::string> mirror;
        db.ForEachRow(
            "SELECT s.stream_id, f.title, COALESCE(g.group_title, '') FROM sync_feeds s JOIN "
            "feeds f ON f.feed_id=s.feed_id LEFT JOIN groups g ON g.group_id=f.group_id",
            {}, [&](const TSQLiteRow& row) {
                mirror[std::string(row.TextView(0))] =
                    std::string(row.TextView(1)) + "|" + std::string(row.TextView(2));
            });
        db.ForEachRow("SELECT s.server_id, i.title, i.read IS 1, i.item_color IS 255 FROM "
                      "sync_items s JOIN items i ON i.item_id=s.item_id",
                      {}, [&](const TSQLiteRow& row) {
                          mirror[std::string(row.TextView(0))] =
                              std::string(row.TextView(1)) + "|" + std::string(row.TextView(2)) +
                              "|" + std::string(row.TextView(3));
                      });
        return mirror;
    }

    // Null when the instance could not start, in which case SetUp skips the test.
    std::unique_ptr<FreshRssInstance> m_fresh;
};

TEST_F(SyncScenarioTest, FirstSyncMirrorsTheServerAndMarksMeetFromBothSides) {
    // Three feeds with 4 + 3 + 2 = 9 items under two labels.
    const std::string one = ServerSubscribes("one", 4, "News");
    const std::string two = ServerSubscribes("two", 3, "News");
    const std::string three = ServerSubscribes("three", 2, "Tech");

    // The wrong password is sent to the API address itself, while Login below sends the bare
    // address.
    const CliResult wrong = Run({"sync-login", QString::fromStdString(m_fresh->ApiRoot()),
                                 QString::fromStdString(m_fresh->User()), "--password-stdin"},
                                QStringLiteral("c.rdb"), "not-the-password\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.err, HasSubstr("refused the user name or password"));
    const CliResult login = Login();
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_EQ(login.out, m_fresh->ApiRoot() + "\n"); // the bare address led to the API
    const CliResult first = Sync();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("feeds added\t3\n"));
    EXPECT_THAT(first.out, HasSubstr("new items\t9\n"));

    auto db = Open();
    // Every one of the nine server items has a link row.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_items"), 9);
    const auto mirror = Mirror(*db);
    EXPECT_EQ(mirror.at(one), "one|News");
    EXPECT_EQ(mirror.at(two), "two|News");
    EXPECT_EQ(mirror.at(three), "three|Tech");

    // Marks made here reach the server; one made there reaches us.
    const Ids unreadIds = ServerUnread();
    // std::set orders the ids, so the first three are chosen by server id.
    const std::vector<std::int64_t> unread(unreadIds.begin(), unreadIds.end());
    ASSERT_EQ(unread.size(), 9u);
    const std::int64_t readHere = unread[0], starredHere = unread[1], readThere = unread[2];
    ASSERT_EQ(Run({"mark-read", QString::number(LocalItem(*db, readHere))}).exitCode, 0);
    ASSERT_EQ(Run({"star", QString::number(LocalItem(*db, starredHere))}).exitCode, 0);
    ServerMarks(readThere, "user/-/state/com.google/read");
    const CliResult second = Sync();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The read and the star made here were sent, and the read made on the server was applied here.
    EXPECT_THAT(second.out, HasSubstr("changes sent\t2\n"));
    EXPECT_THAT(second.out, HasSubstr("marked read\t1\n"));
    EXPECT_FALSE(ServerUnread().contains(readHere));
    // Exactly one item is starred on the server.
    EXPECT_EQ(ServerStarred(), Ids{starredHere});
    EXPECT_EQ(Count(*db, "SELECT read FROM items WHERE item_id=" +
                             std::to_string(LocalItem(*db, readThere))),
              1);
    // The queue of pending changes is empty once they are sent.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_changes"), 0);

    // Nothing new: nothing changes, on either side.
    const auto before = Mirror(*db);
    const CliResult third = Sync();
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_THAT(third.out, HasSubstr("new items\t0\n"));
    EXPECT_THAT(third.out, HasSubstr("changes sent\t0\n"));
    EXPECT_EQ(Mirror(*db), before);
    // Nine minus the two items read, one here and one there, leaves 7 unread.
    EXPECT_EQ(ServerUnread().size(), 7u);
}

TEST_F(SyncScenarioTest, MarksMadeOfflineOrWithAWrongPasswordWaitForTheNextSync) {
    ServerSubscribes("one", 3, "News");
    ASSERT_EQ(Login().exitCode, 0);
    ASSERT_EQ(Sync().exitCode, 0);
    auto db = Open();
    const Ids unreadIds = ServerUnread();
    const std::vector<std::int64_t> ids(unreadIds.begin(), unreadIds.end());
    ASSERT_EQ(ids.size(), 3u);

    // With the server down, the marks below can only wait in the local queue.
    m_fresh->Stop();
    ASSERT_EQ(Run({"mark-read", QString::number(LocalItem(*db, ids[0]))}).exitCode, 0);
    ASSERT_EQ(Run({"star", QString::number(LocalItem(*db, ids[1]))}).exitCode, 0);
    const CliResult offline = Sync();
    EXPECT_EQ(offline.exitCode, 1);
    EXPECT_THAT(offline.err, HasSubstr("does not answer"));
    // Both marks stay queued, and the error is also kept on the account.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_changes"), 2);
    EXPECT_THAT(db->Query("SELECT last_error FROM sync_account").TextField(0),
                HasSubstr("does not answer"));

    m_fresh->Restart();
    const CliResult refused =
        Run({"sync", "--password-stdin"}, QStringLiteral("c.rdb"), "wrong-password\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("refused the user name or password"));
    // A refused password leaves the queue untouched.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_changes"), 2);

    const CliResult back = Sync();
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_THAT(back.out, HasSubstr("changes sent\t2\n"));
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_changes"), 0);
    // A successful sync clears the stored error.
    EXPECT_EQ(db->Query("SELECT last_error FROM sync_account").TextField(0), "");
    // ids[0] was read here; ids[1] is starred but still unread, and ids[2] was never touched.
    EXPECT_EQ(ServerUnread(), (Ids{ids[1], ids[2]}));
    EXPECT_EQ(ServerStarred(), Ids{ids[1]});
}

TEST_F(SyncScenarioTest, MarkingAFeedReadLeavesWhatTheServerFetchedSinceUnread) {
    const std::string one = ServerSubscribes("one", 3, "News");
    ASSERT_EQ(Login().exitCode, 0);
    ASSERT_EQ(Sync().exitCode, 0);
    auto db = Open();
    const int feed = static_cast<int>(
        Count(*db, "SELECT feed_id FROM sync_feeds WHERE stream_id='" + one + "'"));
    // Marks all three local items read before the server has the fourth.
    MarkFeedAsRead(*db, feed);
    // An item arrives on the server before the mark is sent.
    ServeFeed("one", 4);
    QThread::msleep(5); // a crawl time after the newest item shown
    m_fresh->Refresh();
    const CliResult sync = Sync();
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    const Ids unread = ServerUnread();
    // Only the item the server fetched after the local mark stays unread there.
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(db->Query("SELECT i.title, i.read IS 1 FROM items i JOIN sync_items s ON "
                        "s.item_id=i.item_id WHERE s.server_id=?",
                        {static_cast<long long>(*unread.begin())})
                  .TextField(0),
              "one 4");
    // Locally too, that item is the only unread one in the feed.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM items WHERE feed_id=" + std::to_string(feed) +
                             " AND read IS NOT 1"),
              1);
}

TEST_F(SyncScenarioTest, SubscriptionsChangedOnTheServerAreFollowed) {
    const std::string one = ServerSubscribes("one", 2, "News");
    ASSERT_EQ(Login().exitCode, 0);
    ASSERT_EQ(Sync().exitCode, 0);
    const std::string two = ServerSubscribes("two", 2, "Tech");
    // One request renames the feed and moves it from News to Tech.
    m_fresh->Post("/reader/api/0/subscription/edit",
                  "ac=edit&s=" + one + "&t=Renamed&a=user/-/label/Tech&r=user/-/label/News");
    ASSERT_EQ(Sync().exitCode, 0);
    auto db = Open();
    auto mirror = Mirror(*db);
    EXPECT_EQ(mirror.at(one), "Renamed|Tech");
    EXPECT_EQ(mirror.at(two), "two|Tech");
    // Two feeds with two items each.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_items"), 4);

    m_fresh->Post("/reader/api/0/subscription/edit", "ac=unsubscribe&s=" + one);
    ASSERT_EQ(Sync().exitCode, 0);
    mirror = Mirror(*db);
    EXPECT_FALSE(mirror.contains(one));
    // Unsubscribing on the server removes the feed's mirror entry and both of its items here.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_items"), 2);

    // Subscribed here: the server first, then the feed as the server has it. A feed the server
    // cannot read is refused and changes nothing.
    ServeFeed("three", 3);
    const CliResult added =
        Run({"sync-subscribe", Url("/three.xml"), "--label", "Sport", "--password-stdin"},
            QStringLiteral("c.rdb"), Password());
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The subscription also brings the feed's three items.
    EXPECT_THAT(added.out, HasSubstr("new items\t3\n"));
    const QJsonArray listed = Json(m_fresh->Get("/reader/api/0/subscription/list?output=json"))
                                  .value("subscriptions")
                                  .toArray();
    // The server now lists "two" and "three", since "one" was unsubscribed.
    EXPECT_EQ(listed.size(), 2);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM feeds f JOIN groups g ON g.group_id=f.group_id "
                         "WHERE f.title='three' AND g.group_title='Sport'"),
              1);
    const auto feedsBefore = Count(*db, "SELECT COUNT(*) FROM feeds");
    // /missing.xml is never served, so the server cannot read it.
    const CliResult refused = Run({"sync-subscribe", Url("/missing.xml"), "--password-stdin"},
                                  QStringLiteral("c.rdb"), Password());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("cannot subscribe"));
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM feeds"), feedsBefore);
}

// An OPML file imported while an account exists: the server subscribes first, with the file's
// titles and its folders as labels; a feed it cannot read is reported and added nowhere, and
// the others are added all the same, as synchronised feeds whose items the next sync brings.
// FreshRSS files a feed without a label under its "Uncategorized", a group here like any.
TEST_F(SyncScenarioTest, AnOpmlImportSubscribesOnTheServerFirstAndLeavesOutWhatItRefuses) {
    ServeFeed("one", 3);
    ServeFeed("two", 2);
    ServeFeed("three", 1);
    const auto outline = [this](const std::string& title, const std::string& path) {
        return "<outline type=\"rss\" text=\"" + title + "\" xmlUrl=\"" + m_server.Url(path) +
               "\"/>";
    };
    QFile file(Path("feeds.opml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Reading holds First and Second; Third and Broken sit at the top level; "First again" repeats
    // /one.xml.
    file.write(QByteArray::fromStdString(
        "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>t</title></head><body>"
        "<outline text=\"Reading\">" +
        outline("First", "/one.xml") + outline("Second", "/two.xml") + "</outline>" +
        outline("Third", "/three.xml") + outline("Broken", "/missing.xml") +
        outline("First again", "/one.xml") + "</body></opml>"));
    file.close();
    ASSERT_EQ(Login().exitCode, 0);
    auto db = Open();
    const auto feedsBefore = Count(*db, "SELECT COUNT(*) FROM feeds");

    const CliResult imported = Run({"import-opml", Path("feeds.opml"), "--password-stdin"},
                                   QStringLiteral("c.rdb"), Password());
    EXPECT_EQ(imported.exitCode, 1);
    // One feed was refused, so the import exits with code 1 while the three others are still
    // added.
    EXPECT_THAT(imported.out, HasSubstr("3 feeds added, 1 already subscribed, 2 groups created, 1 "
                                        "refused by the server"));
    EXPECT_THAT(imported.err, HasSubstr("did not subscribe to \"Broken\""));
    EXPECT_THAT(imported.err, HasSubstr("cannot subscribe"));

    std::map<std::string, std::string> onServer;
    for (const QJsonValue& value : Json(m_fresh->Get("/reader/api/0/subscription/list?output=json"))
                                       .value("subscriptions")
                                       .toArray()) {
        const QJsonObject subscription = value.toObject();
        const QJsonArray categories = subscription.value("categories").toArray();
        // Maps each server title to its first category label, or to an empty string when it has
        // none.
        onServer[subscription.value("title").toString().toStdString()] =
            categories.isEmpty() ? std::string()
                                 : categories[0].toObject().value("label").toString().toStdString();
    }
    EXPECT_EQ(onServer,
              (std::map<std::string, std::string>{
                  {"First", "Reading"}, {"Second", "Reading"}, {"Third", "Uncategorized"}}));
    // Three new local feeds, all linked to the server, and none for the refused address.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM feeds"), feedsBefore + 3);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_feeds"), 3);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM feeds WHERE xml_url LIKE '%missing%'"), 0);
    // Both feeds from the Reading folder are in the group linked to the Reading label.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM feeds f JOIN sync_groups g ON "
                         "g.group_id=f.group_id WHERE g.label='Reading'"),
              2);
    const CliResult synced = Sync();
    ASSERT_EQ(synced.exitCode, 0) << synced.err;
    EXPECT_THAT(synced.out, HasSubstr("feeds added\t0\n"));
    // The import brought no items; the sync brings 3 + 2 + 1 = 6.
    EXPECT_THAT(synced.out, HasSubstr("new items\t6\n"));
}

// A feed the program checked itself before the server subscribed to it: the first sync takes
// it over, finds its items again and links them to the server's ids rather than storing them
// twice, so a read mark made there reaches them and a read made here goes there.
TEST_F(SyncScenarioTest, AFeedCheckedHereBeforeKeepsItsItemsAndTheirMarksMeet) {
    std::string rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>own</title>"
                      "<link>" +
                      m_server.Url("/") + "</link><description>d</description>";
    // Items are written newest first: Own 3 down to Own 1, each with its own guid and link, dated
    // 3 down to 1 December.
    for (int i = 3; i >= 1; --i)
        rss += "<item><title>Own " + std::to_string(i) + "</title><link>" +
               m_server.Url("/own/" + std::to_string(i)) + "</link><guid>own-" + std::to_string(i) +
               "</guid><pubDate>Tue, 0" + std::to_string(i) +
               " Dec 2026 10:00:00 +0000</pubDate><description>Text of own " + std::to_string(i) +
               "</description></item>";
    m_server.Serve("/own.xml", rss + "</channel></rss>", "application/rss+xml");
    ASSERT_EQ(Run({"add-feed", Url("/own.xml"), "--no-discover"}).exitCode, 0);
    auto db = Open();
    const auto feedId = Count(*db, "SELECT feed_id FROM feeds WHERE xml_url LIKE '%own.xml'");
    ASSERT_EQ(Run({"check", QString::number(feedId)}).exitCode, 0);
    // The local check stored all three items before the server knew of the feed.
    ASSERT_EQ(Count(*db, "SELECT COUNT(*) FROM items WHERE feed_id=" + std::to_string(feedId)), 3);
    const auto readHere = Count(*db, "SELECT item_id FROM items WHERE title='Own 1' AND feed_id=" +
                                         std::to_string(feedId));
    ASSERT_EQ(Run({"mark-read", QString::number(readHere)}).exitCode, 0);

    // The server subscribes to the same address the program already checks.
    m_fresh->Post("/reader/api/0/subscription/quickadd", "quickadd=" + m_server.Url("/own.xml"));
    ASSERT_EQ(Login().exitCode, 0);
    const CliResult first = Sync();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("new items\t0\n"));
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM items WHERE feed_id=" + std::to_string(feedId)), 3);
    // The three items are linked to server ids rather than stored again.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_items"), 3);

    // The read made here goes to the server; one made there comes here.
    const CliResult second = Sync();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("changes sent\t1\n"));
    // The read of Own 1 made here reached the server at the second sync, so 2 of 3 stay unread
    // there.
    EXPECT_EQ(ServerUnread().size(), 2u);
    // One of the two remaining unread items is marked read on the server; the next sync must mark
    // it read here.
    const std::int64_t readThere = *ServerUnread().begin();
    ServerMarks(readThere, "user/-/state/com.google/read");
    ASSERT_EQ(Sync().exitCode, 0);
    EXPECT_EQ(Count(*db, "SELECT read FROM items WHERE item_id=" +
                             std::to_string(LocalItem(*db, readThere))),
              1);
}

// kill -9 in the middle of a sync, twice, and the syncs after it: the same as one clean sync of
// a database that never saw the kills, and no mark made here lost.
TEST_F(SyncScenarioTest, AKilledSyncAndTheNextGiveWhatOneCleanSyncGives) {
    const char* labels[] = {"News", "Tech", "Sport"};
    // 20 feeds of 50 items give 1000 items; feed % 3 spreads them over the three labels.
    for (int feed = 1; feed <= 20; ++feed)
        ServerSubscribes("feed" + std::to_string(feed), 50, labels[feed % 3]);
    ASSERT_EQ(Login().exitCode, 0);
    auto db = Open();
    // Runs sync as a child process, feeds it the password, and polls the database every 2 ms until
    // the query reaches atLeast or the process exits, then kills it.
    const auto killWhen = [&](const std::string& sql, std::int64_t atLeast) {
        QProcess process;
        Start(process, {"sync", "--password-stdin"});
        process.waitForStarted();
        process.write(Password());
        process.waitForBytesWritten();
        process.closeWriteChannel();
        while (process.state() != QProcess::NotRunning && Count(*db, sql) < atLeast)
            QThread::msleep(2);
        process.kill();
        process.waitForFinished();
    };
    // Halfway through the first sync's items.
    killWhen("SELECT COUNT(*) FROM sync_items", 400);
    // Fewer than 1000 linked items shows the sync was cut off before it finished.
    EXPECT_LT(Count(*db, "SELECT COUNT(*) FROM sync_items"), 1000);
    ASSERT_EQ(Sync().exitCode, 0);
    // The next full sync completes the set.
    ASSERT_EQ(Count(*db, "SELECT COUNT(*) FROM sync_items"), 1000);

    // Marks here, marks and new items there, then a kill as the marks go out.
    QStringList marked{"mark-read"};
    QStringList starred{"star"};
    // The command name is the list's first element, so mark-read takes the first 50 ids by server
    // id and star takes the next 10.
    db->ForEachRow("SELECT item_id FROM sync_items ORDER BY server_id LIMIT 60", {},
                   [&](const TSQLiteRow& row) {
                       (marked.size() < 51 ? marked : starred)
                           << QString::number(row.IntegerField(0));
                   });
    ASSERT_EQ(Run(marked).exitCode, 0);
    ASSERT_EQ(Run(starred).exitCode, 0);
    // The largest unread server id, which is not one of the 50 smallest marked here.
    const std::int64_t readThere = *ServerUnread().rbegin();
    ServerMarks(readThere, "user/-/state/com.google/read");
    // feed1 grows to 55 items, making 1005 in all once the server refreshes.
    ServeFeed("feed1", 55);
    m_fresh->Refresh();
    // The kill comes once at least one of the 60 queued changes has left sync_changes.
    killWhen("SELECT 60 - COUNT(*) FROM sync_changes", 1);
    ASSERT_EQ(Sync().exitCode, 0);

    // A database that only ever saw one clean sync.
    ASSERT_EQ(Login(QStringLiteral("clean.rdb")).exitCode, 0);
    ASSERT_EQ(Sync(QStringLiteral("clean.rdb")).exitCode, 0);
    const auto clean = std::make_unique<TSQLiteDatabase>(Path("clean.rdb").toStdString());
    const auto mirror = Mirror(*db);
    // Mirrors are keyed by server id, so the two databases can be equal even though their local
    // ids differ.
    EXPECT_EQ(mirror, Mirror(*clean));
    // 20 feed entries plus 1005 item entries.
    EXPECT_EQ(mirror.size(), 20u + 1005u);
    // 1005 minus the 50 read here and the 1 read there leaves 954 unread, so no mark was lost to
    // the kills.
    EXPECT_EQ(ServerUnread().size(), 1005u - 51u);
    // All 10 stars made here reached the server.
    EXPECT_EQ(ServerStarred().size(), 10u);
}

} // namespace
