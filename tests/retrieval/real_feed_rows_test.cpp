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

constexpr const char* kNow = "2026-12-12 12:00:00";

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
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("r.rdb").toStdString());
        PrepareDatabase(*m_db);
    }

    /// The fixture through the parse worker's steps: decoded, read in batches, stored.
    std::string StoreFixture(const std::string& name, int feedId = 1) {
        std::ifstream in(std::string(NIMBREL_TEST_DATA_DIR) + "/feeds/" + name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string document = bytes.str();
        DecodeFeedDocumentInPlace(document);
        std::string channelTitle;
        std::optional<ComparisonSet> compared;
        ReadFeedDocument(
            document, 2,
            [&](FeedFormat, const ChannelFields& channel, std::size_t items) {
                channelTitle = channel.title;
                compared.emplace(feedId, items);
            },
            [&](std::vector<ItemFields>& batch) {
                InsertNewItems(*m_db, {feedId, false, kNow}, *compared, batch);
                return true;
            });
        return channelTitle;
    }

    std::vector<StoredRow> Rows(int feedId = 1) {
        std::vector<StoredRow> rows;
        TSQLiteTable table =
            m_db->Query("SELECT title, link, description, author, timestamp FROM items WHERE "
                        "feed_id=? ORDER BY item_id",
                        {feedId});
        for (; !table.AtEnd(); table.Next())
            rows.push_back({table.TextField(0), table.TextField(1), table.TextField(2),
                            table.TextField(3), table.TextField(4)});
        return rows;
    }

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
    int feedId = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(StoreFixture(c.file, feedId), c.channelTitle);
        const std::vector<StoredRow> rows = Rows(feedId);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.itemTitle);
        ++feedId;
    }
    EXPECT_EQ(Rows(1)[0].description, "It\u2019s");
}

} // namespace
