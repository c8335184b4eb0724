/*
 * Checks that search prints the same lines and messages with the items search index as without it,
 * across each index state: none, built by init, built by its own command, dropped, and behind
 * newly stored items. SetUp writes a fixed set of 300 items straight into the database.
 * ExpectSameLinesWithAndWithout runs every search twice, once plainly and once with --no-index,
 * and compares both outputs. State reads the index's bookkeeping through ReadSearchIndexState, so
 * a test can tell whether the index is present, complete, or behind the highest item id.
 */
#include "cli/cli_fixture.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class CliSearchIndexTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        // The database is prepared directly and emptied of items, so only the rows inserted below
        // can be hits.
        TSQLiteDatabase db(DatabasePath().toStdString());
        PrepareDatabase(db);
        db.Execute("DELETE FROM items");
        const char* titles[] = {"Election night",
                                "ELECTION results",
                                "Выборы: election",
                                "weather",
                                "Straße",
                                "elections ahead",
                                "news"};
        // The feed id alternates between 1 and 2, the title cycles through the seven above, and
        // every eleventh row gets the description "about the vote"; for example i = 11 gives feed
        // 2, title "Straße" and the vote description.
        for (int i = 0; i < 300; ++i)
            db.Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                       "item_color, read) VALUES (?, '2026-02-02 10:00:00', ?, ?, 'me', 0, 0)",
                       {1 + i % 2, titles[i % 7], i % 11 == 0 ? "about the vote" : "body"});
    }

    /// The lines of each search, run once with the index and once reading every item.
    void ExpectSameLinesWithAndWithout(const char* state) {
        // The searches cover a word, a phrase in other case, a regular expression, Cyrillic with
        // ignore-case, a description-only search limited to feed 2, and a two-letter term.
        const QStringList searches[] = {{"election"},
                                        {"ELECTION results"},
                                        {"elect.*ahead", "--regexp"},
                                        {"Выборы", "--regexp", "--ignore-case"},
                                        {"vote", "--scope", "description", "--feeds", "2"},
                                        {"ab"}};
        for (const QStringList& search : searches) {
            const CliResult indexed = Run(QStringList{"search"} + search);
            const CliResult scanned =
                Run(QStringList{"search"} + search + QStringList{"--no-index"});
            EXPECT_EQ(indexed.exitCode, 0) << indexed.err;
            // Requiring output keeps two empty results from passing as equal.
            EXPECT_FALSE(indexed.out.empty()) << state << ": " << search.join(' ').toStdString();
            EXPECT_EQ(indexed.out, scanned.out) << state << ": " << search.join(' ').toStdString();
            // Warnings and errors must match too, not only the hit lines.
            EXPECT_EQ(indexed.err, scanned.err);
        }
    }

    // Opens a new connection each time, so it sees what the last command committed.
    [[nodiscard]] SearchIndexState State() const { return ReadSearchIndexState(*Open()); }
};

TEST_F(CliSearchIndexTest, InitBuildsTheIndexAndSearchesGiveTheSameLines) {
    ExpectSameLinesWithAndWithout("no index");
    const CliResult init = Run({"init", "--search-index"});
    EXPECT_EQ(init.exitCode, 0) << init.err;
    // Every one of the 300 items is reported as indexed.
    EXPECT_THAT(init.err, HasSubstr("search index: 300 of 300 items"));
    EXPECT_THAT(init.out, HasSubstr("items_search_state\t1\n"));
    EXPECT_TRUE(State().Complete());
    ExpectSameLinesWithAndWithout("index");
}

TEST_F(CliSearchIndexTest, OwnCommandBuildsReportsAndDrops) {
    const CliResult built = Run({"search-index"});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    EXPECT_THAT(built.out, StartsWith("complete\t"));
    // The text after "complete" and its tab, nine characters in, is parsed as a number that must
    // be positive.
    EXPECT_GT(std::stoll(built.out.substr(9)), 0);
    EXPECT_TRUE(State().Complete());

    const CliResult dropped = Run({"search-index", "--drop"});
    EXPECT_EQ(dropped.exitCode, 0) << dropped.err;
    // After the drop the report is "none" with a count of 0.
    EXPECT_EQ(dropped.out, "none\t0\n");
    EXPECT_FALSE(State().present);
    ExpectSameLinesWithAndWithout("dropped");

    // Unknown options are usage errors with exit code 2.
    EXPECT_EQ(Run({"search-index", "--now"}).exitCode, 2);
    EXPECT_EQ(Run({"init", "--search"}).exitCode, 2);
}

TEST_F(CliSearchIndexTest, ItemsACommandStoresAreIndexedBeforeItExits) {
    ASSERT_EQ(Run({"search-index"}).exitCode, 0);
    // Stored by hand after the index: above its high mark, searched all the same.
    Open()->Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                    "item_color, read) VALUES (1, '2026-02-03 10:00:00', 'Late election news', "
                    "'body', 'me', 0, 0)");
    // The hand-inserted row lies above the indexed mark.
    EXPECT_LT(State().indexedUpTo, State().highestItemId);
    ExpectSameLinesWithAndWithout("a new item not indexed");

    QFile rss(Path("late.xml"));
    ASSERT_TRUE(rss.open(QIODevice::WriteOnly));
    rss.write("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Late</title>"
              "<item><title>Election results, late</title><link>https://example.org/1</link>"
              "</item></channel></rss>");
    rss.close();
    const CliResult imported = Run({"import-rss", Path("late.xml")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // After import-rss the mark reaches the highest item id, covering both the imported item and
    // the row inserted by hand before it.
    EXPECT_EQ(State().indexedUpTo, State().highestItemId);
    ExpectSameLinesWithAndWithout("indexed by the command that stored them");
}

} // namespace
