// Feeds as they are found in the wild, from the stored document to the stored rows.
#include "retrieval/feed_document.h"
#include "retrieval/feed_store.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The "now" handed to InsertNewItems. Rows expecting kNow are items whose documents carry no date
// of their own.
constexpr const char* kNow = "2026-12-12 12:00:00";

// One stored item as the five text columns the tests compare. The defaulted == compares field by
// field, and operator<< lets gtest print a row that does not match.
struct StoredRow {
    std::string title, link, description, author, timestamp;
    friend bool operator==(const StoredRow&, const StoredRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const StoredRow& row) {
        return out << '{' << row.title << " | " << row.link << " | " << row.description << " | "
                   << row.author << " | " << row.timestamp << '}';
    }
};

class RealFeedRowsTest : public ::testing::Test {
protected:
    // Every test gets a new database file in its own temporary directory. PrepareDatabase must run
    // before any insert or query.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("r.rdb").toStdString());
        PrepareDatabase(*m_db);
    }

    /// The fixture through the parse worker's steps: decoded, read in batches, stored.
    std::string StoreFixture(const std::string& name, int feedId = 1) {
        // Only the channel title is returned, which is the value the charset tests compare.
        return StoreDocument(ReadFixture(name), feedId).title;
    }

    static std::string ReadFixture(const std::string& name) {
        // Opened in binary mode so the raw bytes reach the decoder unchanged, since charset
        // recognition works on those bytes.
        std::ifstream in(std::string(NIMBREL_TEST_DATA_DIR) + "/feeds/" + name, std::ios::binary);
        // EXPECT, not ASSERT, because this is a static helper that returns a value. A missing file
        // yields an empty document, and the test fails later on its expectations.
        EXPECT_TRUE(in) << name;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    /// `address`: where the document came from; `httpCharset`: what the server said.
    ChannelFields StoreDocument(std::string document, int feedId, const std::string& address = {},
                                const std::string& httpCharset = {}) {
        // Decoding runs in place before parsing. An empty httpCharset means the server named no
        // charset, so the document's own marks decide.
        DecodeFeedDocumentInPlace(document, httpCharset);
        ChannelFields stored;
        // Optional because a ComparisonSet needs the item count, which only the header callback
        // learns. The batch callback dereferences it, so it relies on the header callback having
        // run first.
        std::optional<ComparisonSet> compared;
        ReadFeedDocument(
            document, 2,
            [&](FeedFormat, const ChannelFields& channel, std::size_t items) {
                stored = channel;
                // Built per feed with the item count. InsertNewItems consults it to skip items
                // already stored for that feed, as the test of earlier-stored items shows.
                compared.emplace(feedId, items);
            },
            [&](std::vector<ItemFields>& batch) {
                // Returning true lets reading continue to the next batch.
                InsertNewItems(*m_db, {feedId, false, kNow}, *compared, batch);
                return true;
            },
            address);
        // These are the channel fields captured by the header callback. If that callback never
        // ran, they are default-constructed.
        return stored;
    }

    std::vector<StoredRow> Rows(int feedId = 1) {
        std::vector<StoredRow> rows;
        // ORDER BY item_id returns rows in insertion order, which is document order, so each
        // expected vector lists items as they appear in the fixture.
        TSQLiteTable table =
            m_db->Query("SELECT title, link, description, author, timestamp FROM items WHERE "
                        "feed_id=? ORDER BY item_id",
                        {feedId});
        for (; !table.AtEnd(); table.Next())
            rows.push_back({table.TextField(0), table.TextField(1), table.TextField(2),
                            table.TextField(3), table.TextField(4)});
        return rows;
    }

    // Declared before m_db, so it is destroyed after it: the database is closed before the
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

// Absent core elements fall back to content:encoded, xhtml:body, dc:creator, dc:date and a
// permalink guid; present ones always win.
TEST_F(RealFeedRowsTest, RssExtensionsFillWhatTheCoreElementsLeaveOut) {
    StoreFixture("rss_extensions.xml");
    EXPECT_EQ(Rows(), (std::vector<StoredRow>{
                          {"Only extensions", "https://example.org/only", "<p>Full <b>text</b></p>",
                           "Ada", "2024-03-05 10:20:30"},
                          {"Core elements win", "https://example.org/core", "Summary",
                           "bob@example.org (Bob)", "2005-01-05 08:04:09"},
                          {"Guid not a permalink", "", "<xhtml:p>Body</xhtml:p>", "", kNow},
                          {"Guid not an address", "", "", "", kNow},
                      }));
}

TEST_F(RealFeedRowsTest, AtomIdsBecomeLinksAndBase64IsDecoded) {
    // Feed 1 for the Atom 1.0 fixture and feed 2 for the 0.3 one keep the two sets of rows apart.
    StoreFixture("atom_id_base64.xml");
    EXPECT_EQ(Rows(),
              (std::vector<StoredRow>{
                  {"Id only", "https://example.org/entry/1", "One", "", "2024-03-05 10:20:30"},
                  {"Link wins", "https://example.org/two", "Two", "", "2024-03-05 10:20:30"},
                  {"Id is no address", "", "<p>Base 64</p>", "", "2024-03-05 10:20:30"},
              }));
    StoreFixture("atom03_base64.xml", 2);
    EXPECT_EQ(Rows(2),
              (std::vector<StoredRow>{{"Encoded", "https://example.org/b64",
                                       "<p>Hello, <b>world</b></p>", "", "2004-06-01 12:00:00"}}));
}

// Charsets: Latin-1 read as windows-1252, and UTF-16/32 with or without a byte-order mark.
TEST_F(RealFeedRowsTest, CharsetsOfRealFeedsGiveTheirCharacters) {
    // Each fixture holds one item. Its expected channel and item titles hold the characters the
    // bytes must decode to.
    const struct {
        const char* file;
        std::string channelTitle;
        std::string itemTitle;
    } cases[] = {
        {"rss_latin1_cp1252.xml", "Quotes \u201chere\u201d",
         "Dash \u2013 and euro \u20ac and caf\u00e9"},
        {"rss_utf32le_bom.xml", "Wide \u00e9\U0001F600", "Thirty-two"},
        {"rss_utf32be_nobom.xml", "Unmarked \u00e9", "Thirty-two"},
        {"rss_utf16le_nobom.xml", "Unmarked \u00e9", "Sixteen"},
        {"rss_utf16be_nobom.xml", "Unmarked \u00e9", "Sixteen"},
    };
    // A new feed id per fixture, so Rows sees only that fixture's item.
    int feedId = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(StoreFixture(c.file, feedId), c.channelTitle);
        const std::vector<StoredRow> rows = Rows(feedId);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.itemTitle);
        ++feedId;
    }
    // Feed 1 is the Latin-1 fixture: its description's apostrophe must come out as windows-1252's
    // right single quote.
    EXPECT_EQ(Rows(1)[0].description, "It\u2019s");
}

// One small document per rule of reading real feeds: Atom text constructs, the fallbacks
// when the element read first is absent, characters, relative addresses.
TEST_F(RealFeedRowsTest, FieldsOfRealFeedsFollowOneRuleEach) {
    // The single date every Atom entry in atom_text_constructs and atom_author_email carries, as
    // stored.
    constexpr const char* kAtomDate = "2024-03-05 10:20:30";
    // address is the base that relative links resolve against, and an empty one leaves such links
    // as written. channelLink is compared as well as the items.
    const struct {
        const char* file;
        const char* address; // where the document came from
        std::string channelTitle;
        std::string channelLink;
        std::vector<StoredRow> rows;
    } cases[] = {
        // Base64 only when valid; html and xhtml titles stored as their text.
        {"atom_text_constructs.xml",
         "https://example.org/atom",
         "Feed title",
         "",
         {{"Bold title & more", "https://example.org/1", "{\"a\":1}", "", kAtomDate},
          {"Xhtml & text", "https://example.org/2", "Plain summary", "", kAtomDate},
          {"<b> is how bold starts", "https://example.org/3", "<p>Hello</p>", "", kAtomDate}}},
        {"atom03_text_constructs.xml",
         "",
         "Atom 0.3",
         "",
         {{"Entry Title", "https://example.org/a", "", "", "2004-06-01 12:00:00"},
          {"Escaped \u00e9t\u00e9", "https://example.org/b", "", "", "2004-06-01 12:00:00"},
          {"Not base64!", "https://example.org/c", "", "", "2004-06-01 12:00:00"}}},
        // Fallbacks, in their order; the element read first always wins.
        {"rss_more_fallbacks.xml",
         "",
         "Fallbacks",
         "https://example.org/",
         {{"Dublin Core title", "https://example.org/1", "Dublin Core description", "Podcaster",
           "2024-01-02 03:04:05"},
          {"Atom title", "https://example.org/2", "Podcast summary", "Atom Name",
           "2024-01-03 03:04:05"},
          {"Media title", "https://example.org/3", "Atom summary", "only@example.org",
           "2024-01-04 03:04:05"},
          {"Core title", "https://example.org/4", "<p>Atom content</p>", "DC Author",
           "2024-01-05 03:04:05"},
          {"Media description", "https://example.org/5", "Media text", "core@example.org",
           "2024-01-06 03:04:05"},
          {"Core date wins", "https://example.org/6", "Core", "", "2005-01-05 08:04:09"}}},
        {"atom_author_email.xml",
         "",
         "Authors",
         "",
         {{"Own e-mail", "https://example.org/1", "", "entry@example.org", kAtomDate},
          {"Feed e-mail", "https://example.org/2", "", "feed@example.org", kAtomDate}}},
        // Controls XML forbids go; C1 references and characters are windows-1252's.
        {"rss_characters.xml",
         "",
         "Characters",
         "",
         {{"It\u2019s a bell and a \u201cquote\u201d", "https://example.org/1",
           "Raw \u20ac euro and \u2019 quote, \u0081 unassigned", "", kNow}}},
        // xml:base in element scope, else the feed's address; descriptions are left as written.
        {"rss_xml_base.xml",
         "https://feed.example/rss.xml",
         "Bases",
         "https://base.example/root/channel/home",
         {{"Channel base", "https://base.example/root/channel/post/1", "", "", kNow},
          {"Item base", "https://base.example/items/post/2", "", "", kNow},
          {"Link base", "https://other.example/x/post/3", "", "", kNow},
          {"Absolute stays", "https://example.org/post/4", "", "", kNow}}},
        {"rss_relative.xml",
         "https://feed.example/news/rss.xml",
         "Relative",
         "",
         {{"Against the feed", "https://feed.example/news/post/1", "<a href=\"more/1\">more</a>",
           "", kNow},
          {"Rooted", "https://feed.example/post/2?x=1#y", "", "", kNow}}},
        {"atom_xml_base.xml",
         "https://feed.example/atom.xml",
         "Atom bases",
         "https://atom.example/blog/",
         {{"Feed base", "https://atom.example/blog/2024/entry", "", "", kAtomDate},
          {"Entry base", "https://elsewhere.example/c", "", "", kAtomDate}}},
    };
    // Fixtures live under fields/, and each gets its own feed id so its rows stay separate.
    int feedId = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ChannelFields channel =
            StoreDocument(ReadFixture(std::string("fields/") + c.file), feedId, c.address);
        EXPECT_EQ(channel.title, c.channelTitle);
        EXPECT_EQ(channel.link, c.channelLink);
        EXPECT_EQ(Rows(feedId), c.rows);
        ++feedId;
    }
}

// Documents that name no charset: byte-order mark, then the server's word, then the
// declaration, then UTF-8, then the detector's confident guess, then windows-1252.
TEST_F(RealFeedRowsTest, UndeclaredCharsetsAreRecognised) {
    // Each fixture names no charset and holds three items, the first titled like the channel.
    const struct {
        const char* file;
        std::string title;
    } cases[] = {
        {"undeclared_big5.xml", "台灣新聞：今日天氣晴朗，氣溫攝氏二十五度。"},
        {"undeclared_gb2312.xml", "中国新闻：今天天气晴朗，气温摄氏二十五度。"},
        {"undeclared_eucjp.xml", "日本のニュース：今日は晴れて、気温は二十五度です。"},
        {"undeclared_shiftjis.xml", "東京の天気：明日は曇りのち雨、最高気温は十八度の予想です。"},
        {"undeclared_euckr.xml", "한국 뉴스: 오늘은 날씨가 맑고 기온은 이십오도입니다."},
        {"undeclared_koi8r.xml", "Новости России: сегодня солнечно, двадцать пять градусов."},
        {"undeclared_tis620.xml", "ข่าวประเทศไทย: วันนี้อากาศแจ่มใส อุณหภูมิยี่สิบห้าองศา"},
        {"undeclared_windows1255.xml", "חדשות ישראל: היום מזג האוויר נאה, עשרים וחמש מעלות."},
    };
    int feedId = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(StoreFixture(std::string("fields/") + c.file, feedId), c.title);
        const std::vector<StoredRow> rows = Rows(feedId);
        // All three items must be stored, showing the whole document decoded, not just the title.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].title, c.title);
        ++feedId;
    }
    // A few accented letters are too few to guess from: windows-1252, as before.
    EXPECT_EQ(StoreFixture("rss_undeclared.xml", feedId), "Caf\u00e9 sans d\u00e9claration");

    // The server's charset outranks the declaration; one the converter does not know does not.
    const std::string koi8 = ReadFixture("fields/undeclared_koi8r.xml");
    // The prepended declaration claims windows-1251 while the bytes are KOI8-R, so the charset
    // that wins decides the title.
    const std::string declared = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + koi8;
    // With the server's koi8-r, the KOI8-R bytes read correctly despite the declaration. Feed ids
    // 20 and 21 stay clear of the loop's ids.
    EXPECT_EQ(StoreDocument(declared, 20, {}, "koi8-r").title,
              "Новости России: сегодня солнечно, двадцать пять градусов.");
    // An unknown server charset is passed over, so the windows-1251 declaration applies and the
    // title comes out different.
    EXPECT_NE(StoreDocument(declared, 21, {}, "no-such-charset").title,
              "Новости России: сегодня солнечно, двадцать пять градусов.");
}

// Items an earlier reader stored read differently under these rules (an Atom title given as
// HTML, C1 characters); the first check after the update must not store them a second time.
TEST_F(RealFeedRowsTest, ItemsStoredBeforeTheseRulesAreNotStoredAgain) {
    // Inserts a row directly, the way an earlier reader stored it, bypassing InsertNewItems.
    const auto storeAsBefore = [&](int feedId, const std::string& title,
                                   const std::string& description) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, description, item_color, "
                      "read) VALUES (?, '2024-03-05 10:20:30', ?, ?, 0, 0)",
                      {feedId, title, description});
    };
    // Feed 1: the title kept as entity and markup text.
    storeAsBefore(1, "It&#8217;s <b>here</b>", "S");
    // Feed 2: C1 code points U+0092 and U+0096 stored raw, where the new rules read them as
    // windows-1252 punctuation.
    storeAsBefore(2, "It\u0092s", "Caf\u00e9 \u0096 x");
    // The HTML title now reads as "It’s here", but InsertNewItems must still recognise the old row
    // as the same item.
    StoreDocument("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>A</title><entry>"
                  "<title type=\"html\">It&amp;#8217;s &lt;b&gt;here&lt;/b&gt;</title>"
                  "<summary>S</summary><updated>2024-03-05T10:20:30Z</updated></entry></feed>",
                  1);
    // Character references 146 and 150 now map to windows-1252 characters, unlike the row stored
    // above.
    StoreDocument("<rss><channel><title>R</title><item><title>It&#146;s</title><description>"
                  "Caf&#233; &#150; x</description><pubDate>Tue, 05 Mar 2024 10:20:30 GMT"
                  "</pubDate></item></channel></rss>",
                  2);
    // One row each means both documents matched the rows stored before and added nothing.
    EXPECT_EQ(Rows(1).size(), 1u);
    EXPECT_EQ(Rows(2).size(), 1u);

    // A different item is still new.
    StoreDocument("<rss><channel><title>R</title><item><title>It&#146;s new</title>"
                  "<pubDate>Tue, 05 Mar 2024 10:20:30 GMT</pubDate></item></channel></rss>",
                  2);
    // A title that matches no stored row is inserted, so the comparison does not treat every item
    // as already stored.
    EXPECT_EQ(Rows(2).size(), 2u);
}

// Titles, authors and links are cut at lengths no real feed reaches, on a character boundary.
TEST_F(RealFeedRowsTest, LongFieldsAreCutOnACharacterBoundary) {
    // 5000 two-byte characters, 10000 bytes in all, well past the 4096-character limit for titles.
    std::string title;
    for (int i = 0; i < 5000; ++i)
        title += "\u00e9"; // two bytes each
    // 20 + 9000 ASCII bytes, cut to 8192.
    const std::string link = "https://example.org/" + std::string(9000, 'a');
    // 1023 + 2 characters: the cut at 1024 characters keeps one whole three-byte euro sign, never
    // part of one.
    const std::string author = std::string(1023, 'x') + "\u20ac\u20ac";
    StoreDocument("<rss><channel><title>" + title + "</title><item><title>" + title +
                      "</title><link>" + link + "</link><author>" + author +
                      "</author></item></channel></rss>",
                  1);
    const std::vector<StoredRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // 4096 characters of two bytes each: 8192 bytes, so the cut counts characters, not bytes.
    EXPECT_EQ(rows[0].title.size(), 4096u * 2);
    EXPECT_EQ(rows[0].title, title.substr(0, 4096 * 2));
    EXPECT_EQ(rows[0].link, link.substr(0, 8192));
    // 1023 x's plus one euro is 1024 characters (1026 bytes); the second euro is dropped whole.
    EXPECT_EQ(rows[0].author, std::string(1023, 'x') + "\u20ac");
}

} // namespace
