/*
 * Checks the search and list-links commands on a small fixed database: one tab-separated line per
 * hit, holding item id, feed id, timestamp and title, in item order. It also checks filtering by
 * feed, by regular expression with and without case, and by scope. list-links must print its rows
 * with entities decoded, and malformed arguments must be usage errors. SetUp empties the items,
 * inserts five titles spread over feeds 1 and 2, and adds two links, so every expected line can be
 * worked out from the inserts.
 */
#include "cli/cli_fixture.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

class CliSearchTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        TSQLiteDatabase db(DatabasePath().toStdString());
        PrepareDatabase(db);
        db.Execute("DELETE FROM items");
        const char* titles[] = {"Open-source software", "source open", "Open and\tfree source",
                                "news today", "OPEN SOURCE"};
        // The feed alternates as 1, 2, 1, 2, 1 because 3 - 1 = 2 and 3 - 2 = 1, so items 1, 3 and
        // 5 are in feed 1 and items 2 and 4 are in feed 2.
        int feed = 1;
        for (const char* title : titles) {
            db.Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                       "item_color, read) VALUES (?, '2026-02-02 10:00:00', ?, 'body', 'me', 0, 0)",
                       {feed, title});
            feed = 3 - feed;
        }
        db.Execute("INSERT INTO linkstoopen (link_title, link_url, link_selected) VALUES "
                   "('Second', 'http://b.org/?x=1&amp;y=2', 0), ('First', 'http://a.org/', 1)");
    }
};

TEST_F(CliSearchTest, OneLinePerHitInItemOrder) {
    const CliResult keyword = Run({"search", "open source"});
    EXPECT_EQ(keyword.exitCode, 0) << keyword.err;
    // Item 2 has the same words in the other order and is not a hit. The tab inside item 3's title
    // is printed as a space, so the line keeps four columns.
    EXPECT_EQ(keyword.out, "1\t1\t2026-02-02 10:00:00\tOpen-source software\n"
                           "3\t1\t2026-02-02 10:00:00\tOpen and free source\n"
                           "5\t1\t2026-02-02 10:00:00\tOPEN SOURCE\n");

    // Feed 2 holds only items 2 and 4, and neither is a hit.
    EXPECT_EQ(Run({"search", "open source", "--feeds", "2"}).out, "");
    // Without --ignore-case, "^News" does not match "news today".
    EXPECT_EQ(Run({"search", "^News", "--regexp"}).out, "");
    EXPECT_EQ(Run({"search", "^News", "--regexp", "--ignore-case", "--feeds", "1,2"}).out,
              "4\t2\t2026-02-02 10:00:00\tnews today\n");
    // Scope: "me" is only in the author.
    EXPECT_EQ(Run({"search", "me", "--scope", "title,description"}).out, "");
    // Every item has the author "me", so item 5 is among the hits.
    EXPECT_THAT(Run({"search", "me", "--scope", "author"}).out, HasSubstr("5\t1\t"));

    const CliResult none = Run({"search", "nothing like this"});
    // No hits is still a success with empty output.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
}

TEST_F(CliSearchTest, ListLinksInListOrderAsShown) {
    const CliResult links = Run({"list-links"});
    EXPECT_EQ(links.exitCode, 0) << links.err;
    // The stored "&amp;" is printed as "&", and the second column is each row's link_selected
    // value; First, inserted second and so given id 2, is listed first.
    EXPECT_EQ(links.out, "2\t1\tFirst\thttp://a.org/\n1\t0\tSecond\thttp://b.org/?x=1&y=2\n");
}

TEST_F(CliSearchTest, UsageErrors) {
    // Missing term, extra term, unknown scope, --feeds without a value or with a non-number, and
    // an extra argument to list-links.
    for (const QStringList& arguments :
         {QStringList{"search"}, QStringList{"search", "a", "b"},
          QStringList{"search", "a", "--scope", "body"}, QStringList{"search", "a", "--feeds"},
          QStringList{"search", "a", "--feeds", "1,x"}, QStringList{"list-links", "extra"}}) {
        const CliResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err, HasSubstr("Usage:"));
    }
}

} // namespace
