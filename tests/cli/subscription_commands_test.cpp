// Groups and subscriptions from the command line, against a server in this process.
#include "cli/cli_fixture.h"
#include "store/sqlite_database.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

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
    const std::string id = added.out.substr(0, added.out.find('\n'));
    EXPECT_THAT(Run({"list-groups"}).out, HasSubstr(id + "\t0\tPodcasts\n"));
    EXPECT_EQ(Run({"add-group", "Podcasts"}).exitCode, 1);
    EXPECT_EQ(Run({"add-group", "All feeds"}).exitCode, 1);
    EXPECT_EQ(Run({"add-group"}).exitCode, 2);
}

TEST_F(CliSubscriptionTest, EditAndDeleteAFeed) {
    m_server.Serve("/f.xml", Rss(1));
    const CliResult added = Run({"add-feed", Url("/f.xml"), "--no-discover"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const QString id = QString::fromStdString(added.out).trimmed();
    ASSERT_EQ(Run({"add-group", "Later"}).exitCode, 0);

    const CliResult edited =
        Run({"edit-feed", id, "--title", "Renamed", "--interval", "3600", "--group", "Later"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    {
        const auto db = Open();
        const TSQLiteTable row =
            db->Query("SELECT f.title, f.check_every, g.group_title FROM feeds f JOIN groups g ON "
                      "g.group_id=f.group_id WHERE f.feed_id=?",
                      {id.toInt()});
        ASSERT_EQ(row.RowCount(), 1);
        EXPECT_EQ(row.TextField(0), "Renamed");
        EXPECT_EQ(row.IntegerField(1), 3600);
        EXPECT_EQ(row.TextField(2), "Later");
    }
    EXPECT_EQ(Run({"edit-feed", id, "--interval", "1000"}).exitCode, 2);
    EXPECT_EQ(Run({"edit-feed", id, "--group", "Nowhere"}).exitCode, 1);
    EXPECT_EQ(Run({"edit-feed", "999", "--title", "x"}).exitCode, 1);
    // Another feed's address is refused.
    const CliResult other = Run({"add-feed", "http://127.0.0.1:1/other.xml", "--no-discover"});
    ASSERT_EQ(other.exitCode, 0);
    EXPECT_EQ(Run({"edit-feed", id, "--url", "http://127.0.0.1:1/other.xml"}).exitCode, 1);

    ASSERT_EQ(Run({"check", id}).exitCode, 0);
    EXPECT_EQ(Run({"delete-feed", id}).exitCode, 0);
    EXPECT_EQ(Run({"list-items", id}).exitCode, 1);
    EXPECT_EQ(
        Open()->Query("SELECT count(*) FROM items WHERE feed_id=?", {id.toInt()}).IntegerField(0),
        0);
    EXPECT_EQ(Run({"delete-feed", id}).exitCode, 1);
}

TEST_F(CliSubscriptionTest, AddFeedFollowsAPagesFeedLinkUnlessTold) {
    m_server.Serve("/feed.xml", Rss(2));
    m_server.Serve("/blog/",
                   "<html><head><link rel=\"alternate\" type=\"application/atom+xml\" "
                   "href=\"../feed.xml\" title=\"Posts\"></head><body>Hi</body></html>",
                   "text/html");
    m_server.Serve("/about.html", "<html><body>No feed</body></html>", "text/html");

    const CliResult found = Run({"add-feed", Url("/blog/")});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_THAT(found.err, HasSubstr("subscribing to the first: " + m_server.Url("/feed.xml")));
    EXPECT_EQ(Open()
                  ->Query("SELECT xml_url FROM feeds WHERE feed_id=?", {std::stoi(found.out)})
                  .TextField(0),
              m_server.Url("/feed.xml"));
    EXPECT_EQ(Run({"add-feed", Url("/blog/")}).exitCode, 1) << "the linked feed is subscribed";

    const CliResult none = Run({"add-feed", Url("/about.html")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_THAT(none.err, HasSubstr("--no-discover"));
    const CliResult asGiven = Run({"add-feed", Url("/about.html"), "--no-discover"});
    EXPECT_EQ(asGiven.exitCode, 0) << asGiven.err;
    EXPECT_EQ(m_server.RequestsFor("/about.html").size(), 1u) << "--no-discover fetches nothing";
}

TEST_F(CliSubscriptionTest, ACheckKeepsTheLastItemsAndDoesNotBringRemovedOnesBack) {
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
    for (int check = 0; check < 2; ++check) {
        SCOPED_TRACE(check);
        const CliResult checked = Run({"check", QString::number(id)});
        ASSERT_EQ(checked.exitCode, 0) << checked.err;
        EXPECT_THAT(checked.out, HasSubstr("\t0 new items\n"));
        const auto db = Open();
        TSQLiteTable items =
            db->Query("SELECT title FROM items WHERE feed_id=? ORDER BY timestamp", {id});
        std::vector<std::string> titles;
        for (; !items.AtEnd(); items.Next())
            titles.push_back(items.TextField(0));
        EXPECT_EQ(titles, (std::vector<std::string>{"Item 1", "Item 3", "Item 7", "Item 16",
                                                    "Item 17", "Item 18", "Item 19", "Item 20"}));
        const TSQLiteTable counters =
            db->Query("SELECT items_total, items_read FROM feeds WHERE feed_id=?", {id});
        EXPECT_EQ(counters.IntegerField(0), 8);
        EXPECT_EQ(counters.IntegerField(1), 6);
    }
}

} // namespace
