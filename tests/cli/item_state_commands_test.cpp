// Read marks and stars from the command line, and what they queue for a synchronisation
// server.
#include "cli/cli_fixture.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Item 2 starts with a non-zero colour, and only item 3 has a server id, so the tests can tell
// which items are queued and which colour unstar clears.
class CliItemStateTest : public CliFixture {
protected:
    /// Feed 1 with items 1-3 (3 synchronised as server item 77), all unread; item 2 Green.
    void SetUp() override {
        CliFixture::SetUp();
        TSQLiteDatabase db(DatabasePath().toStdString());
        PrepareDatabase(db);
        db.Execute("DELETE FROM items");
        db.Execute("UPDATE feeds SET items_total=3, items_read=0 WHERE feed_id=1");
        for (const int color : {0, 32768, 0})
            db.Execute("INSERT INTO items (feed_id, title, description, item_color, read) "
                       "VALUES (1, 't', 'd', ?, 0)",
                       {color});
        EnsureSyncTables(db);
        db.Execute("INSERT INTO sync_account (account_id, api_root, user_name) VALUES (1, "
                   "'http://127.0.0.1:1/api/greader.php', 'u')");
        db.Execute("INSERT INTO sync_feeds (feed_id, stream_id) VALUES (1, 'feed/1')");
        db.Execute("INSERT INTO sync_items (item_id, server_id) VALUES (3, 77)");
    }
    // Returns one column of every item in item_id order, each value followed by a space, e.g. "1 0
    // 1 ".
    std::string Column(const char* column) const {
        const auto db = Open();
        std::string values;
        db->ForEachRow(
            std::string("SELECT ") + column + " FROM items ORDER BY item_id", {},
            [&values](const TSQLiteRow& row) { values += std::string(row.TextView(0)) + ' '; });
        return values;
    }
    // Returns the queued changes as "kind:server_id " pairs in the order they were made.
    std::string Queue() const {
        const auto db = Open();
        std::string queue;
        db->ForEachRow("SELECT kind, server_id FROM sync_changes ORDER BY change_id", {},
                       [&queue](const TSQLiteRow& row) {
                           queue += std::to_string(row.IntegerField(0)) + ':' +
                                    std::string(row.TextView(1)) + ' ';
                       });
        return queue;
    }
};

TEST_F(CliItemStateTest, MarksAndStarsItemsAndQueuesThoseTheServerKnows) {
    CliResult result = Run({"mark-read", "1", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Column("read"), "1 0 1 ");
    // The feed's items_read counter follows the marks: items 1 and 3 read gives 2.
    EXPECT_EQ(Open()->Query("SELECT items_read FROM feeds WHERE feed_id=1").IntegerField(0), 2);

    result = Run({"star", "2", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Star sets item_color to 255 on both items, replacing item 2's earlier colour.
    EXPECT_EQ(Column("item_color"), "0 255 255 ");
    result = Run({"mark-unread", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Open()->Query("SELECT items_read FROM feeds WHERE feed_id=1").IntegerField(0), 1);

    // Only the synchronised item is queued, each change in its order.
    EXPECT_EQ(Queue(), "3:77 2:77 ");

    // Before this run, item 3 has had read, star and unread changes, yet only two entries are
    // queued.
    result = Run({"unstar", "1", "2", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Column("item_color"), "0 0 0 ");
    // A later star change replaces the unsent one.
    EXPECT_EQ(Queue(), "2:77 4:77 ");
}

TEST_F(CliItemStateTest, UnknownItemsAreNamedAndTheOthersMarkedAllTheSame) {
    // Item 99 makes the run exit with 1 and is named on standard error, but item 2 is still marked
    // read.
    const CliResult result = Run({"mark-read", "2", "99"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("no item 99"));
    EXPECT_EQ(Column("read"), "0 1 0 ");
    // Only the colour that stands for the star is taken away.
    EXPECT_EQ(Run({"unstar", "2"}).exitCode, 0);
    EXPECT_EQ(Column("item_color"), "0 32768 0 ");

    // A missing item id, a non-number and a negative number are each usage errors (2).
    for (const QStringList& wrong :
         {QStringList{"star"}, QStringList{"mark-unread", "x"}, QStringList{"mark-read", "-4"}})
        EXPECT_EQ(Run(wrong).exitCode, 2) << wrong.join(' ').toStdString();
}

} // namespace
