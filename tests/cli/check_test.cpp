// The command line against a server in this process: the same workers as the desktop.
#include "cli/cli_fixture.h"
#include "store/sqlite_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gmock/gmock.h>

#include <array>

using ::testing::HasSubstr;

namespace {

class CliCheckTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        InitDatabase();
    }
    // Adds the feed at the served path with any extra arguments. The command's trimmed output is
    // the new feed id.
    QString AddFeed(const std::string& path, const QStringList& extra = {}) const {
        const CliResult added = Run(QStringList{"add-feed", Url(path)} + extra);
        EXPECT_EQ(added.exitCode, 0) << added.err;
        return QString::fromStdString(added.out).trimmed();
    }
};

TEST_F(CliCheckTest, AddCheckAndListAFeed) {
    m_server.Serve("/f.xml",
                   "<rss version=\"2.0\"><channel><title>Local news</title>"
                   "<item><title>First</title><pubDate>Wed, 05 Jan 2005 08:04:09 GMT</pubDate>"
                   "</item><item><title>Second</title></item></channel></rss>");
    const QString feedId = AddFeed("/f.xml", {"--group", "News"});
    // The first id after the feeds the fresh database starts with. Adding the same address again
    // exits 1.
    EXPECT_EQ(feedId, "16");
    EXPECT_EQ(Run({"add-feed", QString::fromStdString(m_server.Url("/f.xml"))}).exitCode, 1);

    const CliResult first = Run({"check", feedId});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "16\tLocal news\t2 new items\n");
    // Output lines are id, title and new-item count, tab-separated. The second check finds nothing
    // new, so no item is stored twice.
    EXPECT_EQ(Run({"check", feedId}).out, "16\tLocal news\t0 new items\n");

    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr("16\t2\t2\tLocal news\n"));
    const CliResult items = Run({"list-items", feedId});
    // The RFC 822 pubDate is listed in the stored date form with read 0. The item without a date
    // is matched by the tail of its line only.
    EXPECT_THAT(items.out, HasSubstr("\t2005-01-05 08:04:09\t0\tFirst\n"));
    EXPECT_THAT(items.out, HasSubstr("\t0\tSecond\n"));
}

TEST_F(CliCheckTest, FailuresArePrintedAndTheRunGoesOn) {
    m_server.ServeStatus("/gone.xml", 404);
    m_server.Serve("/ok.xml", "<rss><channel><title>OK</title><item><title>A</title></item>"
                              "</channel></rss>");
    const QString gone = AddFeed("/gone.xml");
    const QString ok = AddFeed("/ok.xml");
    const CliResult result = Run({"check", gone, ok});
    EXPECT_EQ(result.exitCode, 1) << result.err; // one of the feeds asked for failed
    // A failed feed has an empty title field. The run still checks the next feed and prints its
    // line.
    EXPECT_THAT(result.out, HasSubstr(gone.toStdString() + "\t\tfailed: HTTP 404"));
    EXPECT_THAT(result.out, HasSubstr(ok.toStdString() + "\tOK\t1 new items\n"));
}

TEST_F(CliCheckTest, BadArgumentsAreUsageErrors) {
    // Each of these exits 2 with usage on stderr: a non-numeric id, check-all with an argument,
    // add-feed without an address, list-items without an id, and a timeout of 0.
    for (const QStringList& arguments :
         {QStringList{"check", "abc"}, QStringList{"check-all", "3"}, QStringList{"add-feed"},
          QStringList{"list-items"}, QStringList{"check", "--timeout", "0"}}) {
        const CliResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err, HasSubstr("Usage:"));
    }
    // An unknown id or group is not a usage error: both exit 1.
    EXPECT_EQ(Run({"check", "999"}).exitCode, 1);
    EXPECT_EQ(Run({"add-feed", "http://x/", "--group", "No such group"}).exitCode, 1);
}

// Each item title contains "story", which the folder rule in the two-process test matches.
std::string Rss(const std::string& title, int items) {
    std::string rss = "<rss><channel><title>" + title + "</title>";
    for (int i = 0; i < items; ++i)
        rss += "<item><title>" + title + " story " + std::to_string(i) +
               "</title><description>Text " + std::to_string(i) + "</description></item>";
    return rss + "</channel></rss>";
}

// The database refusing the items is a failure of that feed: the line says so, the status is
// 1 and the feed stays due; once the fault is gone the next check stores everything once.
TEST_F(CliCheckTest, ItemsTheDatabaseRefusesAreAFailure) {
    m_server.Serve("/f.xml", Rss("Refused", 3));
    const QString feedId = AddFeed("/f.xml");
    const std::string path = DatabasePath().toStdString();
    {
        TSQLiteDatabase db(path);
        // The trigger is created on its own connection, closed before the run, and makes every
        // item insert fail with "refused".
        db.Execute("CREATE TRIGGER refuse BEFORE INSERT ON items BEGIN "
                   "SELECT RAISE(FAIL, 'refused'); END");
    }
    const std::string lastChecked =
        TSQLiteDatabase(path)
            .Query("SELECT last_checked FROM feeds WHERE feed_id=?", {feedId})
            .TextField(0);

    const CliResult refused = Run({"check", feedId});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_EQ(refused.out, feedId.toStdString() + "\tRefused\tfailed: storing items: refused\n");
    // `last_checked` must be unchanged after the failure; the feed stays due.
    EXPECT_EQ(TSQLiteDatabase(path)
                  .Query("SELECT last_checked FROM feeds WHERE feed_id=?", {feedId})
                  .TextField(0),
              lastChecked);

    TSQLiteDatabase(path).Execute("DROP TRIGGER refuse");
    const CliResult stored = Run({"check", feedId});
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out, feedId.toStdString() + "\tRefused\t3 new items\n");
    // The first clean check stores all 3 items. The next finds 0, so the failed run left no
    // partial rows.
    EXPECT_EQ(Run({"check", feedId}).out, feedId.toStdString() + "\tRefused\t0 new items\n");
}

TEST_F(CliCheckTest, DatabasesThatCannotBeUsedAreNamedAsSuch) {
    QFile garbage(m_dir.filePath("garbage.rdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 2048 bytes of 'x' make a regular file that is not a database.
    garbage.write(QByteArray(2048, 'x'));
    garbage.close();
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{"/dev/null", "it is not a regular file"},
                 {garbage.fileName(), "the file is not a database"}};
    for (const auto& c : cases) {
        const CliResult result = RunWithoutDatabase({"--db", c.path, "list-feeds"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(c.reason));
    }
    // Opening "/dev/null" must not leave a journal file next to it.
    EXPECT_FALSE(QFile::exists("/dev/null-journal"));
}

// Two check-all runs on one file at the same time: every item and every folder copy is stored
// once, and the counters equal the rows they count.
TEST_F(CliCheckTest, TwoProcessesCheckingTogetherStoreEverythingOnce) {
    const std::string path = DatabasePath().toStdString();
    constexpr int kFeeds = 12;
    constexpr int kItems = 60;
    {
        TSQLiteDatabase db(path);
        db.Execute("DELETE FROM feeds"); // the seed feeds are on the internet
        db.Execute("INSERT INTO folders (title, items_total) VALUES ('Stories', 0)");
        // The rule matches "story" in titles, so every item belongs in folder 1 exactly once.
        db.Execute("INSERT INTO foldersrules (folder_id, keyword, scope_title, scope_author, "
                   "scope_description, regexp, regexp_case_sensitive, regexp_greedy) VALUES "
                   "(1, 'story', 1, 0, 0, 0, 0, 0)");
    }
    for (int f = 0; f < kFeeds; ++f) {
        const std::string route = "/f" + std::to_string(f) + ".xml";
        m_server.Serve(route, Rss("Feed" + std::to_string(f), kItems));
        AddFeed(route);
    }

    for (int round = 0; round < 2; ++round) {
        // Both processes start before either is awaited, so they check together. Each gets 60 s to
        // finish.
        std::array<QProcess, 2> processes;
        for (QProcess& process : processes)
            Start(process, {"check-all"});
        for (QProcess& process : processes) {
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        }
    }

    TSQLiteDatabase db(path);
    const auto count = [&db](const char* sql) {
        return db.Query(sql).IntegerField(0);
    };
    // 12 feeds × 60 items = 720. Equal totals for all rows and for distinct pairs mean no
    // duplicates.
    EXPECT_EQ(count("SELECT count(*) FROM items"), kFeeds * kItems);
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT DISTINCT feed_id, title FROM items)"),
              kFeeds * kItems);
    EXPECT_EQ(count("SELECT count(*) FROM foldersitems"), kFeeds * kItems);
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT DISTINCT item_id, folder_id FROM foldersitems)"),
              kFeeds * kItems);
    EXPECT_EQ(count("SELECT count(*) FROM feeds WHERE items_total <> (SELECT count(*) FROM items "
                    "WHERE items.feed_id = feeds.feed_id)"),
              0);
    EXPECT_EQ(count("SELECT items_total FROM folders WHERE folder_id=1"), kFeeds * kItems);
    EXPECT_EQ(count("SELECT count(*) FROM foldersaddqueue"), 0);
}

// A server that trickles a byte now and then never stalls; the overall limit ends the transfer,
// and --timeout sets it as well as the stall limit.
TEST_F(CliCheckTest, TimeoutBoundsATransferThatNeverEnds) {
    // A plain feed is served first so add-feed succeeds. The handler then replaces it with one
    // that writes a single '<' every 200 ms and never finishes the document.
    m_server.Serve("/trickle.xml", Rss("Trickle", 1));
    const QString feedId = AddFeed("/trickle.xml");
    m_server.Handle("/trickle.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/rss+xml", [this](std::size_t, httplib::DataSink& sink) {
                if (!m_server.HoldFor(std::chrono::milliseconds(200)))
                    return false;
                sink.write("<", 1);
                return true;
            });
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const CliResult result = Run({"check", feedId, "--timeout", "2"});
    // The 2 s limit must end the transfer; 15 s leaves room for process start and teardown.
    EXPECT_LT(elapsed.elapsed(), 15000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("failed: Timeout: no complete answer within 2 s"));
}

// A server that wants a login is named as such, with the command that gives one.
TEST_F(CliCheckTest, AFeedThatNeedsALoginSaysHowToGiveOne) {
    m_server.ServeStatus("/private.xml", 401);
    // --no-discover keeps the 401 address as given, so the check meets the 401 itself.
    const QString feedId = AddFeed("/private.xml", {"--no-discover"});
    const CliResult result = Run({"check", feedId});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("failed: HTTP 401"));
    EXPECT_THAT(result.out,
                HasSubstr("the feed needs a login; give it with nimbrel-cli edit-feed " +
                          feedId.toStdString() + " --login USER --password-stdin"));
}

} // namespace
