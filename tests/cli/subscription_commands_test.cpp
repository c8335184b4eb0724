// Groups and subscriptions from the command line, against a server in this process.
#include "cli/cli_fixture.h"
#include "store/sqlite_database.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::HasSubstr;

namespace {

// Builds a channel titled Twenty with items "Item 1" up to "Item n", where item i is dated day i
// of January 2025, zero-padded below 10; Rss(2) gives items dated 01 and 02 Jan. A later item is
// therefore always newer.
std::string Rss(int items) {
    std::string rss = "<rss version=\"2.0\"><channel><title>Twenty</title>";
    for (int i = 1; i <= items; ++i)
        rss += "<item><title>Item " + std::to_string(i) +
               "</title><description>d</description>"
               "<pubDate>" +
               std::string(i < 10 ? "0" : "") + std::to_string(i) +
               " Jan 2025 10:00:00 GMT</pubDate></item>";
    return rss + "</channel></rss>";
}

// Each test starts from an initialised database.
class CliSubscriptionTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        InitDatabase();
    }
};

TEST_F(CliSubscriptionTest, GroupsAreAddedListedAndTitlesStayUnique) {
    const CliResult added = Run({"add-group", "Podcasts", "--description", "to listen"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The first output line is the new group's id.
    const std::string id = added.out.substr(0, added.out.find('\n'));
    // A new group is listed with 0 in its second column.
    EXPECT_THAT(Run({"list-groups"}).out, HasSubstr(id + "\t0\tPodcasts\n"));
    EXPECT_EQ(Run({"add-group", "Podcasts"}).exitCode, 1);
    // This title is refused with exit code 1, in the same way as a repeated one.
    EXPECT_EQ(Run({"add-group", "All feeds"}).exitCode, 1);
    // A missing title is a usage error.
    EXPECT_EQ(Run({"add-group"}).exitCode, 2);
}

TEST_F(CliSubscriptionTest, EditAndDeleteAFeed) {
    m_server.Serve("/f.xml", Rss(1));
    const CliResult added = Run({"add-feed", Url("/f.xml"), "--no-discover"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const QString id = QString::fromStdString(added.out).trimmed();
    ASSERT_EQ(Run({"add-group", "Later"}).exitCode, 0);

    // The group is named by its title, not its id.
    const CliResult edited =
        Run({"edit-feed", id, "--title", "Renamed", "--interval", "3600", "--group", "Later"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    {
        const auto db = Open();
        // Reads the feed back, joined to its group, to check all three edits landed.
        const TSQLiteTable row =
            db->Query("SELECT f.title, f.check_every, g.group_title FROM feeds f JOIN groups g ON "
                      "g.group_id=f.group_id WHERE f.feed_id=?",
                      {id.toInt()});
        ASSERT_EQ(row.RowCount(), 1);
        EXPECT_EQ(row.TextField(0), "Renamed");
        EXPECT_EQ(row.IntegerField(1), 3600);
        EXPECT_EQ(row.TextField(2), "Later");
    }
    // An interval of 1000 is a usage error, while 3600 was accepted above.
    EXPECT_EQ(Run({"edit-feed", id, "--interval", "1000"}).exitCode, 2);
    // An unknown group and an unknown feed id are both failures with exit code 1.
    EXPECT_EQ(Run({"edit-feed", id, "--group", "Nowhere"}).exitCode, 1);
    EXPECT_EQ(Run({"edit-feed", "999", "--title", "x"}).exitCode, 1);
    // Another feed's address is refused.
    const CliResult other = Run({"add-feed", "http://127.0.0.1:1/other.xml", "--no-discover"});
    ASSERT_EQ(other.exitCode, 0);
    EXPECT_EQ(Run({"edit-feed", id, "--url", "http://127.0.0.1:1/other.xml"}).exitCode, 1);

    // The feed is checked first so it has items, and the delete is then seen to remove them as
    // well.
    ASSERT_EQ(Run({"check", id}).exitCode, 0);
    EXPECT_EQ(Run({"delete-feed", id}).exitCode, 0);
    EXPECT_EQ(Run({"list-items", id}).exitCode, 1);
    EXPECT_EQ(
        Open()->Query("SELECT count(*) FROM items WHERE feed_id=?", {id.toInt()}).IntegerField(0),
        0);
    // Deleting the same id again fails.
    EXPECT_EQ(Run({"delete-feed", id}).exitCode, 1);
}

TEST_F(CliSubscriptionTest, AddFeedFollowsAPagesFeedLinkUnlessTold) {
    m_server.Serve("/feed.xml", Rss(2));
    // The page's alternate link is relative; against /blog/, "../feed.xml" resolves to /feed.xml.
    m_server.Serve("/blog/",
                   "<html><head><link rel=\"alternate\" type=\"application/atom+xml\" "
                   "href=\"../feed.xml\" title=\"Posts\"></head><body>Hi</body></html>",
                   "text/html");
    m_server.Serve("/about.html", "<html><body>No feed</body></html>", "text/html");

    const CliResult found = Run({"add-feed", Url("/blog/")});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    // Standard error names the feed that discovery chose.
    EXPECT_THAT(found.err, HasSubstr("subscribing to the first: " + m_server.Url("/feed.xml")));
    EXPECT_EQ(Open()
                  ->Query("SELECT xml_url FROM feeds WHERE feed_id=?", {std::stoi(found.out)})
                  .TextField(0),
              m_server.Url("/feed.xml"));
    // Discovery resolves the page to the feed already subscribed, so the second add is refused.
    EXPECT_EQ(Run({"add-feed", Url("/blog/")}).exitCode, 1) << "the linked feed is subscribed";

    const CliResult none = Run({"add-feed", Url("/about.html")});
    EXPECT_EQ(none.exitCode, 1);
    // When a page has no feed link, the message points to --no-discover.
    EXPECT_THAT(none.err, HasSubstr("--no-discover"));
    const CliResult asGiven = Run({"add-feed", Url("/about.html"), "--no-discover"});
    EXPECT_EQ(asGiven.exitCode, 0) << asGiven.err;
    // The earlier discovering add made the only request, so the count of 1 shows the --no-discover
    // add fetched nothing.
    EXPECT_EQ(m_server.RequestsFor("/about.html").size(), 1u) << "--no-discover fetches nothing";
}

TEST_F(CliSubscriptionTest, ACheckKeepsTheLastItemsAndDoesNotBringRemovedOnesBack) {
    // Twenty items dated 1 to 20 January, so the last five by date are items 16 to 20.
    m_server.Serve("/twenty.xml", Rss(20));
    const CliResult added = Run({"add-feed", Url("/twenty.xml")});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const int id = std::stoi(added.out);
    ASSERT_EQ(Run({"check", QString::number(id)}).exitCode, 0);
    {
        const auto db = Open();
        // Read everything but items 3 and 7; colour item 1; keep the last five.
        db->Execute("UPDATE items SET read=1 WHERE feed_id=? AND title NOT IN ('Item 3', "
                    "'Item 7')",
                    {id});
        db->Execute("UPDATE items SET item_color=255 WHERE feed_id=? AND title='Item 1'", {id});
        db->Execute("UPDATE feeds SET items_read=18, keep_all=0, keep_last_messages=5 WHERE "
                    "feed_id=?",
                    {id});
    }
    // The check runs twice, so the second run shows that the feed, which still serves all 20
    // items, does not bring back the pruned ones.
    for (int check = 0; check < 2; ++check) {
        SCOPED_TRACE(check);
        const CliResult checked = Run({"check", QString::number(id)});
        ASSERT_EQ(checked.exitCode, 0) << checked.err;
        // None of the twelve removed items counts as new.
        EXPECT_THAT(checked.out, HasSubstr("\t0 new items\n"));
        const auto db = Open();
        TSQLiteTable items =
            db->Query("SELECT title FROM items WHERE feed_id=? ORDER BY timestamp", {id});
        std::vector<std::string> titles;
        for (; !items.AtEnd(); items.Next())
            titles.push_back(items.TextField(0));
        // Kept are the last five (16 to 20), the two unread items (3 and 7) and the coloured item
        // 1: 8 in all, in date order.
        EXPECT_EQ(titles, (std::vector<std::string>{"Item 1", "Item 3", "Item 7", "Item 16",
                                                    "Item 17", "Item 18", "Item 19", "Item 20"}));
        const TSQLiteTable counters =
            db->Query("SELECT items_total, items_read FROM feeds WHERE feed_id=?", {id});
        // Eight are kept and two of them are unread, so the read counter is 8 - 2 = 6.
        EXPECT_EQ(counters.IntegerField(0), 8);
        EXPECT_EQ(counters.IntegerField(1), 6);
    }
}

// Whatever is typed, only an http or https address is stored: blanks around it are dropped,
// "feed:" is http, and anything else is refused with a line that says why.
TEST_F(CliSubscriptionTest, OnlyWebAddressesAreSubscribedTo) {
    // Each entry pairs a typed address with a fragment the error message must contain.
    const struct {
        QString typed;
        const char* said;
    } refused[] = {
        {"file:///etc/passwd", "uses file:, not http or https"},
        {"javascript:alert(1)", "uses javascript:"},
        {"ftp://example.org/feed.xml", "uses ftp:"},
        {"http://example.org/a\nhttp://example.org/b", "line breaks inside"},
        {"   ", "empty"},
        {"feeds/news.xml", "not a whole web address"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each address is tried through add-feed with and without discovery, and through
        // edit-feed; all must fail with the same reason.
        for (const QStringList& arguments :
             {QStringList{"add-feed", c.typed, "--no-discover"}, QStringList{"add-feed", c.typed},
              QStringList{"edit-feed", "1", "--url", c.typed}}) {
            const CliResult result = Run(arguments);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(c.said));
            // The reason fits on a single line of standard error.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
    const auto db = Open();
    // None of the refused addresses reached the feeds table.
    EXPECT_EQ(
        db->Query("SELECT count(*) FROM feeds WHERE xml_url NOT LIKE 'http%'").IntegerField(0), 0);
    // A refused address is never fetched, not even for discovery.
    EXPECT_EQ(m_server.Requests().size(), 0u) << "a refused address is never fetched";

    m_server.Serve("/f.xml", Rss(1));
    const QString port = QString::number(m_server.Port());
    const CliResult marked =
        Run({"add-feed", "  feed://127.0.0.1:" + port + "/f.xml\t", "--no-discover"});
    ASSERT_EQ(marked.exitCode, 0) << marked.err;
    const int id = std::stoi(marked.out);
    const auto stored = [&] {
        return Open()->Query("SELECT xml_url FROM feeds WHERE feed_id=?", {id}).TextField(0);
    };
    EXPECT_EQ(stored(), m_server.Url("/f.xml"));
    // The discovery fetches the address the rule gives, not the one typed.
    const CliResult discovered = Run({"add-feed", "feed:" + Url("/f.xml")});
    EXPECT_EQ(discovered.exitCode, 1) << "already subscribed";
    EXPECT_THAT(discovered.err, HasSubstr("already subscribed to " + m_server.Url("/f.xml")));

    EXPECT_EQ(
        Run({"edit-feed", QString::number(id), "--url", " feed://example.org/x.xml "}).exitCode, 0);
    EXPECT_EQ(stored(), "http://example.org/x.xml");
    // An address without a scheme is stored with https.
    EXPECT_EQ(Run({"edit-feed", QString::number(id), "--url", "example.org/y.xml"}).exitCode, 0);
    EXPECT_EQ(stored(), "https://example.org/y.xml");
    // A refused edit leaves the stored address as it was.
    EXPECT_EQ(Run({"edit-feed", QString::number(id), "--url", "file:///tmp/x.xml"}).exitCode, 1);
    EXPECT_EQ(stored(), "https://example.org/y.xml");
}

// A database another program holds is a plain reason, as a check gives it, not an SQL text.
TEST_F(CliSubscriptionTest, AStorageFailureIsSaidInPlainWords) {
    // A second connection holds the write lock through BEGIN IMMEDIATE and an uncommitted insert
    // while add-feed runs. The ROLLBACK afterwards leaves no held group behind.
    TSQLiteDatabase holder(DatabasePath().toStdString());
    holder.Execute("BEGIN IMMEDIATE");
    holder.Execute("INSERT INTO groups (group_title, group_description, group_newspaper_style, "
                   "group_newspaper_filter) VALUES ('held', '', 0, 0)");
    const CliResult added = Run({"add-feed", "https://example.org/held.xml", "--no-discover"});
    holder.Execute("ROLLBACK");
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_THAT(added.err, HasSubstr("could not subscribe to https://example.org/held.xml: the "
                                     "database is locked by another program"));
    // The SQL statement must not reach the user.
    EXPECT_THAT(added.err, ::testing::Not(HasSubstr("INSERT")));
}

// Until a check names it, a feed is listed by its address rather than as a blank title.
TEST_F(CliSubscriptionTest, AFeedWithoutATitleIsListedByItsAddress) {
    m_server.Serve("/named.xml", Rss(1));
    const CliResult added = Run({"add-feed", Url("/named.xml"), "--no-discover"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    // Before any check, the title column shows the feed's address and both counts are 0.
    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr(id + "\t0\t0\t" + m_server.Url("/named.xml")));
    ASSERT_EQ(Run({"check", QString::fromStdString(id)}).exitCode, 0);
    // After one check the channel title "Twenty" replaces the address, and both counts are 1.
    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr(id + "\t1\t1\tTwenty\n"));
}

// The password of a feed's login goes to the desktop's password store, never the database.
// Where none runs, nothing changes and the message says what to start.
TEST_F(CliSubscriptionTest, ALoginWithoutAPasswordStoreChangesNothingAndSaysWhatToStart) {
    const CliResult added = Run({"add-feed", "https://example.org/private.xml", "--no-discover"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const QString id = QString::fromStdString(added.out).trimmed();
    // The session bus points at a path under the test directory where nothing listens, so no
    // password store can be reached.
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Path("no-bus"));

    // The password arrives on standard input, followed by a newline.
    const CliResult login =
        Run({"edit-feed", id, "--login", "me", "--password-stdin"}, "c.rdb", "secret\n");
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_THAT(login.err, HasSubstr("no password store"));
    EXPECT_THAT(login.err, HasSubstr("Secret Service"));
    // The password is not echoed back on standard error.
    EXPECT_THAT(login.err, ::testing::Not(HasSubstr("secret\n")));
    const auto loginOf = [&] {
        return Open()
            ->Query("SELECT www_login FROM feeds WHERE feed_id=?", {id.toInt()})
            .TextField(0);
    };
    // The failed login left the user name empty, so nothing was stored.
    EXPECT_EQ(loginOf(), "");

    // The user name alone needs no store; giving the login up removes the user name.
    EXPECT_EQ(Run({"edit-feed", id, "--login", "me"}).exitCode, 0);
    EXPECT_EQ(loginOf(), "me");
    // Empty standard input is a failure.
    EXPECT_EQ(Run({"edit-feed", id, "--password-stdin"}, "c.rdb", "").exitCode, 1)
        << "no password on standard input";
    // Dropping the login clears the user name even though the store cannot be reached to remove
    // the password.
    const CliResult noLogin = Run({"edit-feed", id, "--no-login"});
    EXPECT_EQ(loginOf(), "");
    EXPECT_THAT(noLogin.err, HasSubstr("no password store")) << "the old password may remain";

    // --login without a value, with a blank value, or together with --no-login is a usage error.
    for (const QStringList& usage :
         {QStringList{"edit-feed", id, "--login"}, QStringList{"edit-feed", id, "--login", " "},
          QStringList{"edit-feed", id, "--no-login", "--login", "me"}})
        EXPECT_EQ(Run(usage).exitCode, 2) << usage.join(' ').toStdString();
    // After --no-login there is no user name for the password to belong to.
    EXPECT_EQ(Run({"edit-feed", id, "--password-stdin"}, "c.rdb", "x\n").exitCode, 1)
        << "no login to keep a password for";
}

} // namespace
