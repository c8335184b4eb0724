/*
 * Tests importing OPML outlines into the feeds and groups tables, reading OPML files and exporting
 * the tables back out, each against a database emptied first so counts are exact. Feeds() reads
 * the tables back as a set of address, title and group-title rows, so comparisons ignore order,
 * and the fixture helpers add groups and feed rows directly with SQL. ImportOpml goes to a sync
 * account's server first when one is saved. ImportOpmlOutlines and ExportOpml take a progress
 * callback whose false answer cancels, and ExportOpml leaves an earlier file untouched when it
 * fails or is cancelled.
 */
#include "exchange/opml_export.h"
#include "exchange/opml_import.h"
#include "exchange_fixture.h"
#include "sync/sync_store.h"

#include <QDir>
#include <pugixml.hpp>

#include <set>
#include <tuple>

namespace {

using FeedRow = std::tuple<std::string, std::string, std::string>; // address, title, group

// The left join with COALESCE reports a feed whose group_id matches no group, such as 0 or 999,
// with an empty group title.
std::set<FeedRow> Feeds(TSQLiteDatabase& db) {
    std::set<FeedRow> rows;
    TSQLiteTable table = db.Query("SELECT f.xml_url, f.title, COALESCE(g.group_title, '') FROM "
                                  "feeds f LEFT JOIN groups g ON g.group_id = f.group_id");
    for (; !table.AtEnd(); table.Next())
        rows.emplace(table.TextField(0), table.TextField(1), table.TextField(2));
    return rows;
}

class OpmlExchangeTest : public ExchangeTest {
protected:
    // A file that fails to read records a test failure and yields an empty document, so the test
    // goes on instead of stopping.
    OpmlDocument Read(const char* fixture) {
        OpmlReadResult read = ReadOpmlFile(QStringLiteral(NIMBREL_TEST_DATA_DIR "/opml/") +
                                           QString::fromLatin1(fixture));
        EXPECT_TRUE(read.document) << read.error.toStdString();
        return read.document.value_or(OpmlDocument{});
    }
    int AddGroup(const std::string& title) {
        m_db->Execute("INSERT INTO groups (group_title, group_description, "
                      "group_newspaper_style, group_newspaper_filter) VALUES (?, '', 0, 0)",
                      {title});
        // The new group's id, for use as a feed's group_id.
        return static_cast<int>(m_db->LastInsertId());
    }
    // Every row gets the same link, which the export writes as htmlUrl.
    void AddFeedRow(const std::string& url, const std::string& title, int groupId) {
        m_db->Execute("INSERT INTO feeds (group_id, xml_url, title, description, link, language) "
                      "VALUES (?, ?, ?, 'About', 'https://site/', 'en')",
                      {groupId, url, title});
    }
};

TEST_F(OpmlExchangeTest, FeedsGoIntoGroupsNamedAfterTheirFolders) {
    Empty(*m_db);
    const int sport = AddGroup("Sport");
    const int chosen = AddGroup("Chosen");
    AddFeedRow("https://example.org/markets.xml", "Already here", chosen);
    const OpmlDocument document = Read("nested.opml");

    // The options give the chosen group and switch folder groups on, the opposite of the {0,
    // false} used in the next test.
    const OpmlImportResult result = ImportOpmlOutlines(*m_db, document.outlines, {chosen, true});
    EXPECT_EQ(result.added, 4);
    // The markets feed was already there, so it keeps its title and its group Chosen.
    EXPECT_EQ(result.alreadySubscribed, 1);
    EXPECT_EQ(result.groupsCreated, 1); // Winter; Sport existed, Business only holds a known feed
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(Feeds(*m_db), (std::set<FeedRow>{
                                {"https://example.org/unfiled.xml", "Unfiled news", "Chosen"},
                                {"https://example.org/football.xml", "Football & more", "Sport"},
                                {"https://example.org/tennis.xml", "Tennis", "Sport"},
                                {"https://example.org/ski.xml", "Ski caf\xC3\xA9", "Winter"},
                                {"https://example.org/markets.xml", "Already here", "Chosen"},
                            }));
    // Count reads the first column of the first row, here Tennis's group id, which must be the
    // existing Sport group reused by title.
    EXPECT_EQ(Count(*m_db, "SELECT group_id FROM feeds WHERE title='Tennis'"), sport);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM groups WHERE group_title='Sport'"), 1);
    // Folders and the bookmark are never feeds; a second import adds nothing.
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM feeds WHERE xml_url=''"), 0);
    // Every address is already present, so nothing is added.
    EXPECT_EQ(ImportOpmlOutlines(*m_db, document.outlines, {chosen, true}).added, 0);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM feeds"), 5);
}

TEST_F(OpmlExchangeTest, WithoutFolderGroupsEveryFeedGoesToTheChosenGroup) {
    Empty(*m_db);
    const OpmlDocument document = Read("nested.opml");
    // With folder groups off and group 0, all five feeds of the file are added, markets included,
    // since the table starts empty.
    const OpmlImportResult result = ImportOpmlOutlines(*m_db, document.outlines, {0, false});
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.groupsCreated, 0);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM feeds WHERE group_id<>0"), 0);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM groups"), 0);
}

// Lists from the web carry whatever their authors typed: only feeds a check can fetch are added,
// "feed:" is taken as http, and every refused outline is named in the result.
TEST_F(OpmlExchangeTest, AddressesThatAreNotWebFeedsAreRefusedAndListed) {
    Empty(*m_db);
    OpmlDocument document;
    const auto feed = [&](const std::string& title, const std::string& address) {
        document.outlines.push_back({title, "", "", "", address, "", 0});
    };
    feed("Script", "javascript:alert(1)");
    feed("Local", "file:///etc/passwd");
    feed("Inline", "data:text/xml,<rss/>");
    feed("Gopher", "gopher://example.org/1");
    feed("Relative", "feeds/news.xml");
    feed("Bare host", "example.org/rss");
    feed("Old marker", "feed://example.org/old.xml");
    feed("Secure marker", "feed:https://example.org/secure.xml");
    feed("Plain", "HTTPS://example.org/Plain.xml");
    feed("Old marker again", "http://example.org/old.xml");

    const OpmlImportResult result = ImportOpmlOutlines(*m_db, document.outlines, {});
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(result.alreadySubscribed, 1);
    std::vector<std::string> refused;
    for (const RefusedOutline& outline : result.refused) {
        refused.push_back(outline.title);
        EXPECT_FALSE(outline.reason.isEmpty());
    }
    // Refused outlines keep the order they had in the list.
    EXPECT_EQ(refused, (std::vector<std::string>{"Script", "Local", "Inline", "Gopher", "Relative",
                                                 "Bare host"}));
    EXPECT_EQ(result.refused[0].xmlUrl, "javascript:alert(1)");
    // The first outline of a repeated address keeps its title.
    EXPECT_EQ(Feeds(*m_db), (std::set<FeedRow>{
                                {"http://example.org/old.xml", "Old marker", ""},
                                {"https://example.org/secure.xml", "Secure marker", ""},
                                {"HTTPS://example.org/Plain.xml", "Plain", ""},
                            }));
}

// With an account the server subscribes first: a server that cannot be reached adds nothing
// here, and every feed of the file is listed with the reason, once asked (not once per feed).
TEST_F(OpmlExchangeTest, WithAnAccountAndItsServerDownNothingIsAddedAndEveryFeedIsListed) {
    Empty(*m_db);
    // The ServerCall below answers every call with Unreachable without using the client, and
    // counts how often it is asked.
    SaveSyncAccount(*m_db, {"http://127.0.0.1:9/api/greader.php", "reader"});
    const OpmlDocument document = Read("nested.opml");
    int asked = 0;
    const ServerCall down = [&asked](const std::function<SyncError(GreaderClient&)>&) {
        ++asked;
        return SyncError{SyncErrorKind::Unreachable, "The server does not answer"};
    };
    const OpmlImportResult result = ImportOpml(*m_db, document.outlines, {0, true}, down);
    // One call covers the whole file, and its failure refuses all five feeds with the server's
    // reason.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.groupsCreated, 0);
    ASSERT_EQ(result.refusedByServer.size(), 5u);
    EXPECT_EQ(result.refusedByServer[0].reason, QStringLiteral("The server does not answer"));
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM feeds"), 0);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM groups"), 0);

    // Without an account the same call adds the feeds here and never asks.
    RemoveSyncAccount(*m_db);
    // With no account the server is skipped, so the count stays at 1.
    EXPECT_EQ(ImportOpml(*m_db, document.outlines, {0, true}, down).added, 5);
    EXPECT_EQ(asked, 1);
}

TEST_F(OpmlExchangeTest, ACancelledImportKeepsWhatItAddedWithCountsRight) {
    Empty(*m_db);
    OpmlDocument document;
    for (int i = 0; i < 5000; ++i)
        document.outlines.push_back({"Feed " + std::to_string(i), "", "", "",
                                     "https://e.org/" + std::to_string(i), i % 2 ? "Odd" : "", 0});
    int calls = 0;
    const OpmlImportResult result =
        ImportOpmlOutlines(*m_db, document.outlines, {}, [&](int done, int total) {
            EXPECT_EQ(total, 5000);
            EXPECT_GT(done, 0);
            // Traced: the first call raises calls to 1, 1 < 1 is false, so the import stops at its
            // first progress report.
            return ++calls < 1;
        });
    EXPECT_TRUE(result.cancelled);
    // done was above zero at that report, so some feeds are kept and the counts must match the
    // rows actually stored.
    EXPECT_GT(result.added, 0);
    EXPECT_LT(result.added, 5000);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM feeds"), result.added);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM groups"), result.groupsCreated);
    EXPECT_FALSE(m_db->InTransaction());
}

TEST_F(OpmlExchangeTest, ExportThenImportIntoANewDatabaseGivesTheSameFeedsAndGroups) {
    Empty(*m_db);
    // Names and titles carry XML special characters, a non-ASCII name, a control character and a
    // byte that is not UTF-8, to test escaping on export.
    const int news = AddGroup("News & <views>");
    const int other = AddGroup("\"Quoted\" \xC5\x81\xC3\xB3"
                               "d\xC5\xBA");
    AddFeedRow("https://a.example/rss?x=1&y=2", "Ampersand & <less> \"quote\"", news);
    AddFeedRow("https://b.example/feed", "Same title", news);
    AddFeedRow("https://c.example/feed", "Same title", 0);
    AddFeedRow("https://d.example/feed", std::string("Bell\x07 and bad \xFF byte"), other);
    // Group 999 does not exist; the feed is still exported, as the count of 5 shows.
    AddFeedRow("https://e.example/feed", "In a deleted group", 999);
    ASSERT_EQ(ExportOpml(*m_db, Path("out.opml")).written, 5);

    // Well-formed, and the layout the format asks for.
    const std::string text = ReadAll(Path("out.opml"));
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(text.c_str())) << text;
    const pugi::xml_node head = xml.child("opml").child("head");
    EXPECT_STREQ(xml.child("opml").attribute("version").value(), "1.0");
    EXPECT_STREQ(head.child("title").text().get(), "My feeds list");
    EXPECT_STREQ(head.child("dateCreated").text().get(), "NONE");
    EXPECT_EQ(std::distance(head.children("ownerName").begin(), head.children("ownerName").end()),
              2);
    const pugi::xml_node first = xml.child("opml").child("body").child("outline");
    EXPECT_STREQ(first.attribute("type").value(), "rss");
    EXPECT_STREQ(first.attribute("version").value(), "RSS");
    EXPECT_STREQ(first.attribute("htmlUrl").value(), "https://site/");

    // A second database in the same temporary folder, emptied to receive the import.
    const auto fresh = NewDatabase("b.rdb");
    Empty(*fresh);
    const OpmlReadResult read = ReadOpmlFile(Path("out.opml"));
    ASSERT_TRUE(read.document) << read.error.toStdString();
    EXPECT_EQ(ImportOpmlOutlines(*fresh, read.document->outlines, {}).added, 5);
    // Both databases report the feed of the missing group with an empty group title, so only the
    // bell row differs.
    std::set<FeedRow> expected = Feeds(*m_db);
    // What XML cannot carry: the bell goes, the stray byte becomes U+FFFD; a lost group is none.
    expected.erase({"https://d.example/feed", "Bell\x07 and bad \xFF byte",
                    "\"Quoted\" \xC5\x81\xC3\xB3"
                    "d\xC5\xBA"});
    expected.insert({"https://d.example/feed", "Bell and bad \xEF\xBF\xBD byte",
                     "\"Quoted\" \xC5\x81\xC3\xB3"
                     "d\xC5\xBA"});
    EXPECT_EQ(Feeds(*fresh), expected);

    // Into the same database nothing is added.
    EXPECT_EQ(ImportOpmlOutlines(*m_db, read.document->outlines, {}).added, 0);
}

TEST_F(OpmlExchangeTest, AnEmptyFeedListGivesAHeadAndAnEmptyBody) {
    Empty(*m_db);
    ASSERT_TRUE(ExportOpml(*m_db, Path("empty.opml")).error.isEmpty());
    const OpmlReadResult read = ReadOpmlFile(Path("empty.opml"));
    ASSERT_TRUE(read.document);
    // The head title is read back even with no outlines.
    EXPECT_EQ(read.document->title, "My feeds list");
    EXPECT_TRUE(read.document->outlines.empty());
}

TEST_F(OpmlExchangeTest, AFailedOrCancelledExportLeavesTheEarlierFileAlone) {
    Empty(*m_db);
    for (int i = 0; i < 600; ++i)
        AddFeedRow("https://e.org/" + std::to_string(i), "Feed " + std::to_string(i), 0);
    WriteAll(Path("keep.opml"), "earlier file");
    const ExportResult cancelled =
        ExportOpml(*m_db, Path("keep.opml"), [](int done, int) { return done < 256; });
    EXPECT_TRUE(cancelled.cancelled);
    // The earlier file keeps its bytes after the cancel.
    EXPECT_EQ(ReadAll(Path("keep.opml")), "earlier file");

    // A folder that does not exist makes the export fail, naming the path in its error and
    // creating no file.
    const ExportResult failed = ExportOpml(*m_db, Path("no such folder/list.opml"));
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_NE(failed.error.toStdString().find("no such folder/list.opml"), std::string::npos);
    EXPECT_FALSE(QFile::exists(Path("no such folder/list.opml")));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter("keep").size(), 1)
        << "no temporary file is left beside it";
}

} // namespace
