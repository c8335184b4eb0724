/*
 * Round-trips feed items between the database and RSS files. ExportFeedToRss writes the items of
 * one feed, chosen by an RssExportChoice, as an RSS 2.0 file. ImportRssFile and ImportRssDocument
 * store the items of an RSS or RDF file into an existing feed. RssExchangeTest builds on
 * ExchangeTest: it empties the database and creates one source feed with its channel fields. Tests
 * export, parse the output with pugixml, import it into a fresh copy feed and compare the rows,
 * and also cover selection, duplicates, refusals and cancellation through a progress callback.
 */
#include "exchange/rss_export.h"
#include "exchange/rss_import.h"
#include "exchange_fixture.h"
#include "store/enclosure_rows.h"

#include <pugixml.hpp>

#include <vector>

namespace {

// Holds the eight text columns of an item in the order Items selects them. Defaulted equality lets
// whole row lists be compared with EXPECT_EQ.
struct StoredItem {
    std::string timestamp, title, link, description, author, comments, sourceText, sourceUrl;
    bool operator==(const StoredItem&) const = default;
};

// Only timestamp and title are set; every other column stays an empty string.
StoredItem Dated(std::string timestamp, std::string title) {
    StoredItem item;
    item.timestamp = std::move(timestamp);
    item.title = std::move(title);
    return item;
}

class RssExchangeTest : public ExchangeTest {
protected:
    // Starts from an empty database so that item and feed counts see only rows added here. The
    // source title holds & and <, so the export must escape channel text as well as item text.
    void SetUp() override {
        ExchangeTest::SetUp();
        Empty(*m_db);
        m_feed = AddEmptyFeed(*m_db, "https://source.example/rss");
        m_db->Execute("UPDATE feeds SET title='Source & <co>', description='All the news', "
                      "link='https://source.example/', language='en', copyright='(c) us', "
                      "webmaster='web@source.example' WHERE feed_id=?",
                      {m_feed});
    }
    // Inserts a feed in group 0 with zero counters and an empty title, and returns its row id. The
    // tests use such feeds as import targets.
    static int AddEmptyFeed(TSQLiteDatabase& db, const std::string& url) {
        db.Execute("INSERT INTO feeds (group_id, xml_url, title, items_total, items_read) "
                   "VALUES (0, ?, '', 0, 0)",
                   {url});
        return static_cast<int>(db.LastInsertId());
    }
    // Stores an unread, uncoloured item in feedId, or in the source feed when feedId is 0. The
    // returned item_id is what selection exports refer to.
    int AddItem(const StoredItem& item, int feedId = 0) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                      "comments, source_text, source_url, item_color, read) VALUES "
                      "(?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                      {feedId ? feedId : m_feed, item.timestamp, item.title, item.link,
                       item.description, item.author, item.comments, item.sourceText,
                       item.sourceUrl});
        return static_cast<int>(m_db->LastInsertId());
    }
    // Sorts by timestamp and then item_id, so items with equal timestamps still come back in a
    // fixed order that can be compared with what was stored.
    static std::vector<StoredItem> Items(TSQLiteDatabase& db, int feedId) {
        std::vector<StoredItem> items;
        TSQLiteTable rows = db.Query("SELECT timestamp, title, link, description, author, "
                                     "comments, source_text, source_url FROM items WHERE "
                                     "feed_id=? ORDER BY timestamp, item_id",
                                     {feedId});
        for (; !rows.AtEnd(); rows.Next())
            items.push_back({rows.TextField(0), rows.TextField(1), rows.TextField(2),
                             rows.TextField(3), rows.TextField(4), rows.TextField(5),
                             rows.TextField(6), rows.TextField(7)});
        return items;
    }
    // Exports the source feed with choice to out.xml, overwriting it on each call, and returns the
    // item titles in file order. It also checks that result.written equals the number of items
    // actually in the file.
    std::vector<std::string> ExportedTitles(const RssExportChoice& choice) {
        const ExportResult result = ExportFeedToRss(*m_db, m_feed, choice, Path("out.xml"));
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        pugi::xml_document xml;
        EXPECT_TRUE(xml.load_file(Path("out.xml").toStdString().c_str()));
        std::vector<std::string> titles;
        for (const pugi::xml_node item : xml.child("rss").child("channel").children("item"))
            titles.emplace_back(item.child_value("title"));
        EXPECT_EQ(static_cast<int>(titles.size()), result.written);
        return titles;
    }

    // Id of the source feed created in SetUp, and the default target of AddItem.
    int m_feed = 0;
};

// The stored texts carry markup, a CDATA terminator, control characters, malformed UTF-8, a
// non-character, multibyte text, CR LF and literal entity names. The export must still parse and
// be valid UTF-8. Importing it into a copy feed must give back the same rows, except where XML
// cannot carry a character. The copy also takes the channel title and an items_total of 6.
TEST_F(RssExchangeTest, ExportIsWellFormedWhateverTheTextsHoldAndReadsBackToTheSameItems) {
    const std::vector<StoredItem> stored{
        {"2006-06-09 15:30:00", "Plain", "https://source.example/1",
         "<p>Some <b>HTML</b> &amp; "
         "an entity</p>",
         "me@example.org", "https://source.example/1#c", "Elsewhere",
         "https://elsewhere.example/rss?a=1&b=2"},
        {"2006-06-10 08:00:00", "Ends a section ]]> and <![CDATA[ opens one", "", "x < y & z > w",
         "", "", "", ""},
        {"2006-06-11 09:15:00", "Control\x01\x08\x0B\x1F characters", "", "NUL-free \x7F DEL", "",
         "", "", ""},
        {"2006-06-12 10:00:00", "Bad \xC3 UTF-8 \xFF\xFE here", "", "\xEF\xBF\xBF non-character",
         "", "", "", ""},
        {"2006-06-13 11:00:00",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xF0\x9F\x93\xB0",
         "", "Line\r\nends", "", "", "", ""},
        {"2006-06-14 12:00:00", "Literal &nbsp; and &#169; as text", "", "", "", "", "", ""},
    };
    for (const StoredItem& item : stored)
        AddItem(item);
    const ExportResult result = ExportFeedToRss(*m_db, m_feed, {}, Path("feed.xml"));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.written, 6);

    const std::string text = ReadAll(Path("feed.xml"));
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(text.c_str())) << text;
    const pugi::xml_node channel = xml.child("rss").child("channel");
    EXPECT_STREQ(xml.child("rss").attribute("version").value(), "2.0");
    EXPECT_STREQ(channel.child_value("generator"), "Nimbrel");
    EXPECT_STREQ(channel.child_value("webMaster"), "web@source.example");
    // The stored 2006-06-09 15:30:00 is written as Fri, 09 Jun 2006 15:30:00 GMT, the RFC 822 form
    // RSS uses, with the clock time kept unchanged.
    EXPECT_STREQ(channel.child("item").child_value("pubDate"), "Fri, 09 Jun 2006 15:30:00 GMT");
    EXPECT_STREQ(channel.child("item").child("source").attribute("url").value(),
                 "https://elsewhere.example/rss?a=1&b=2");
    // The file bytes survive a trip through QString only if the file holds no invalid UTF-8.
    EXPECT_TRUE(QString::fromUtf8(text).toUtf8() == QByteArray::fromStdString(text));

    const int copy = AddEmptyFeed(*m_db, "https://copy.example/rss");
    const RssImportResult imported = ImportRssFile(*m_db, copy, Path("feed.xml"));
    ASSERT_TRUE(imported.error.isEmpty()) << imported.error.toStdString();
    EXPECT_EQ(imported.stored, 6);
    // Every other field must come back byte for byte, including the CR LF line ends and the
    // literal &nbsp; and &#169; text.
    std::vector<StoredItem> expected = stored;
    // XML cannot carry these: the controls go, broken bytes become U+FFFD.
    expected[2].title = "Control characters";
    expected[3].title = "Bad \xEF\xBF\xBD UTF-8 \xEF\xBF\xBD\xEF\xBF\xBD here";
    expected[3].description = "non-character"; // and the blank before it is trimmed, as in checks
    EXPECT_EQ(Items(*m_db, copy), expected);
    EXPECT_EQ(Count(*m_db, "SELECT items_total FROM feeds WHERE feed_id=" + std::to_string(copy)),
              6);
    // The channel title, escaped on export, becomes the copy feed's title on import.
    EXPECT_EQ(m_db->Query("SELECT title FROM feeds WHERE feed_id=?", {copy}).TextField(0),
              "Source & <co>");
}

// Only the first item gets files; the second checks that an item without any exports and imports
// cleanly. The mp3 address holds &, so the url attribute must be escaped and read back intact.
TEST_F(RssExchangeTest, MediaFilesGoOutAsEnclosuresAndComeBackIn) {
    const int episode = AddItem(Dated("2026-12-01 10:00:00", "Episode"));
    AddItem(Dated("2026-12-02 10:00:00", "Without files"));
    const std::vector<EnclosureFields> files = {
        {.url = "https://cdn.example/ep.mp3?a=1&b=2", .type = "audio/mpeg", .length = 34216300},
        {.url = "https://cdn.example/ep.jpg", .thumbnail = true},
        {.url = "https://cdn.example/ep.ogg", .type = "audio/ogg"}};
    StoreItemEnclosures(*m_db, episode, files);
    ASSERT_TRUE(ExportFeedToRss(*m_db, m_feed, {}, Path("podcast.xml")).error.isEmpty());

    const int copy = AddEmptyFeed(*m_db, "https://copy.example/rss");
    ASSERT_TRUE(ImportRssFile(*m_db, copy, Path("podcast.xml")).error.isEmpty());
    // Looks the item up by title, because the copy feed gives it a new item_id.
    const int imported =
        m_db->Query("SELECT item_id FROM items WHERE feed_id=? AND title='Episode'", {copy})
            .IntegerField(0);
    // The picture for the item is no enclosure and stays behind; an unknown size is written
    // as RSS writes it, 0, which reads back as unknown.
    EXPECT_EQ(ItemEnclosures(*m_db, imported), (std::vector<EnclosureFields>{files[0], files[2]}));
}

// A date range runs from 00:00:00 on the first day through 23:59:59 on the last. Of the four
// timestamps around 9 and 10 June, only the middle two go out, and an item of another feed dated
// within the range is left out. A range whose start follows its end exports nothing. A selection
// keeps the order of the id list and drops ids that do not exist or belong to another feed; an
// empty list exports nothing.
TEST_F(RssExchangeTest, DateRangeTakesWholeDaysAndSelectionTheListOrder) {
    const int before = AddItem(Dated("2006-06-08 23:59:59", "Day before"));
    const int midnight = AddItem(Dated("2006-06-09 00:00:00", "From day, midnight"));
    AddItem(Dated("2006-06-10 23:59:59", "To day, last second"));
    AddItem(Dated("2006-06-11 00:00:00", "Day after"));
    const int elsewhere = [&] {
        const int other = AddEmptyFeed(*m_db, "https://other.example/rss");
        return AddItem(Dated("2006-06-09 12:00:00", "Other feed"), other);
    }();

    // The fields are kind, from day, to day and the item ids, which only a selection uses.
    RssExportChoice range{
        RssExportChoice::Kind::DateRange, QDate(2006, 6, 9), QDate(2006, 6, 10), {}};
    EXPECT_EQ(ExportedTitles(range),
              (std::vector<std::string>{"From day, midnight", "To day, last second"}));
    range.from = QDate(2006, 6, 11);
    range.to = QDate(2006, 6, 10);
    EXPECT_TRUE(ExportedTitles(range).empty());

    const RssExportChoice selected{
        RssExportChoice::Kind::SelectedItems, {}, {}, {midnight, 99999, elsewhere, before}};
    EXPECT_EQ(ExportedTitles(selected),
              (std::vector<std::string>{"From day, midnight", "Day before"}));
    EXPECT_TRUE(ExportedTitles({RssExportChoice::Kind::SelectedItems, {}, {}, {}}).empty());
}

// The file declares ISO-8859-1, so the channel title must reach the feed row as UTF-8. A second
// import finds both items already present, the undated one included. It stores none, counts two
// duplicates and leaves items_total at 2.
TEST_F(RssExchangeTest, ImportingTheSameFileTwiceStoresItsItemsOnce) {
    WriteAll(Path("in.xml"), "<?xml version='1.0' encoding='ISO-8859-1'?><rss version=\"2.0\">"
                             "<channel><title>Caf\xE9</title>"
                             "<item><title>One</title><pubDate>Fri, 09 Jun 2006 15:30:00 GMT"
                             "</pubDate></item><item><title>Undated</title></item>"
                             "</channel></rss>");
    const RssImportResult first = ImportRssFile(*m_db, m_feed, Path("in.xml"));
    EXPECT_EQ(first.stored, 2);
    const RssImportResult second = ImportRssFile(*m_db, m_feed, Path("in.xml"));
    EXPECT_EQ(second.stored, 0);
    EXPECT_EQ(second.duplicates, 2);
    EXPECT_EQ(Count(*m_db, "SELECT items_total FROM feeds WHERE feed_id=" + std::to_string(m_feed)),
              2);
    EXPECT_EQ(m_db->Query("SELECT title FROM feeds WHERE feed_id=?", {m_feed}).TextField(0),
              "Caf\xC3\xA9");
}

// In RDF files the items are siblings of channel, not its children. dc:creator fills author, and
// the ISO 8601 dc:date is stored in the database's YYYY-MM-DD HH:MM:SS form.
TEST_F(RssExchangeTest, RdfItemsAtTheTopLevelAreImported) {
    WriteAll(Path("in.rdf"),
             "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>R</title></channel>"
             "<item><title>A</title><dc:creator>Ann</dc:creator><dc:date>2006-06-09T15:30:00Z"
             "</dc:date></item></rdf:RDF>");
    ASSERT_EQ(ImportRssFile(*m_db, m_feed, Path("in.rdf")).stored, 1);
    const std::vector<StoredItem> items = Items(*m_db, m_feed);
    EXPECT_EQ(items[0].author, "Ann");
    EXPECT_EQ(items[0].timestamp, "2006-06-09 15:30:00");
}

// Plain text, an OPML file and an rss root without a channel each give an error and store nothing,
// and none of them changes the feed's title. An unknown feed id and a missing file also fail, and
// the items table stays empty throughout.
TEST_F(RssExchangeTest, AFileThatIsNoFeedStoresNothing) {
    const std::string titleBefore =
        m_db->Query("SELECT title FROM feeds WHERE feed_id=?", {m_feed}).TextField(0);
    for (const char* document :
         {"not xml at all", "<opml><body/></opml>", "<rss version=\"2.0\"/>"}) {
        const RssImportResult result = ImportRssDocument(*m_db, m_feed, document);
        EXPECT_FALSE(result.error.isEmpty()) << document;
        EXPECT_EQ(result.stored, 0);
    }
    EXPECT_EQ(m_db->Query("SELECT title FROM feeds WHERE feed_id=?", {m_feed}).TextField(0),
              titleBefore);
    EXPECT_FALSE(ImportRssDocument(*m_db, 4242, "<rss><channel/></rss>").error.isEmpty());
    EXPECT_FALSE(ImportRssFile(*m_db, m_feed, Path("missing.xml")).error.isEmpty());
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM items"), 0);
}

// The callback returns false once done reaches 1024, which stops the run. A cancelled export must
// leave the content of the existing file in place, and exporting an unknown feed fails. A
// cancelled import keeps the 1024 items already stored and sets items_total to match them.
TEST_F(RssExchangeTest, ACancelledExportLeavesTheEarlierFileAndACancelledImportItsCounts) {
    // The 3000 inserts run in one transaction that is committed before any export starts.
    TransactionGuard transaction(*m_db);
    for (int i = 0; i < 3000; ++i)
        AddItem(Dated("2006-06-09 12:00:00", "Item " + std::to_string(i)));
    transaction.commit();
    WriteAll(Path("keep.xml"), "earlier file");
    const ExportResult cancelled = ExportFeedToRss(*m_db, m_feed, {}, Path("keep.xml"),
                                                   [](int done, int) { return done < 1024; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(ReadAll(Path("keep.xml")), "earlier file");
    EXPECT_FALSE(ExportFeedToRss(*m_db, 4242, {}, Path("keep.xml")).error.isEmpty());

    ASSERT_TRUE(ExportFeedToRss(*m_db, m_feed, {}, Path("all.xml")).error.isEmpty());
    const int copy = AddEmptyFeed(*m_db, "https://copy.example/rss");
    const RssImportResult result =
        ImportRssFile(*m_db, copy, Path("all.xml"), [](int done, int) { return done < 1024; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.stored, 1024);
    const std::string feed = std::to_string(copy);
    EXPECT_EQ(Count(*m_db, "SELECT COUNT(*) FROM items WHERE feed_id=" + feed), 1024);
    EXPECT_EQ(Count(*m_db, "SELECT items_total FROM feeds WHERE feed_id=" + feed), 1024);
}

} // namespace
