// News bins: create, rename, delete, and copies that outlive their sources.
#include "organise/news_bins.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each test gets a fresh database with one extra feed and three unread items carrying guid,
// enclosure, page contents and colour 255, so copies can be checked field by field.
class NewsBinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("b.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute(
            "INSERT INTO feeds (group_id, xml_url, title, description, link, items_total, "
            "items_read) VALUES (0, 'http://x/f', 'Feed', 'About', 'http://x/', 3, 1)");
        m_feed = static_cast<int>(m_db->LastInsertId());
        // Stored in this order, so m_items holds ascending ids for One, Two, Three.
        for (const char* title : {"One", "Two", "Three"}) {
            m_db->Execute("INSERT INTO items (feed_id, timestamp, title, guid, enclosure_url, "
                          "page_contents, item_color, read) VALUES (?, '2024-01-01 00:00:00', ?, "
                          "?, 'http://x/e.mp3', 'page', 255, 0)",
                          {m_feed, title, std::string("guid-") + title});
            m_items.push_back(static_cast<int>(m_db->LastInsertId()));
        }
    }
    int Integer(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).IntegerField(0);
    }
    std::string Text(const char* sql, SqlParams params = {}) {
        return m_db->Query(sql, params).TextField(0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
    int m_feed = 0;
    std::vector<int> m_items;
};

TEST_F(NewsBinsTest, BinsAreCreatedRenamedAndDeletedWithTheirCopies) {
    const int bin = CreateNewsBin(*m_db, {"Keep", "for later"});
    // Defaults a new bin is created with; the container sizes test scales this column 4 width of
    // 150.
    EXPECT_EQ(Integer("SELECT items_sort FROM newsbins WHERE newsbin_id=?", {bin}), -2);
    EXPECT_EQ(Integer("SELECT column_4_width FROM newsbins WHERE newsbin_id=?", {bin}), 150);
    EXPECT_TRUE(NewsBinTitleTaken(*m_db, "Keep"));
    // Titles compare by exact text, and the third argument leaves the named bin out.
    EXPECT_FALSE(NewsBinTitleTaken(*m_db, "keep"));
    EXPECT_FALSE(NewsBinTitleTaken(*m_db, "Keep", bin));
    EXPECT_EQ(NewsBinIdByTitle(*m_db, "Keep"), bin);

    SaveNewsBin(*m_db, bin, {"Kept", "d"});
    EXPECT_EQ(ReadNewsBinDraft(*m_db, bin), (NewsBinDraft{"Kept", "d"}));

    // Copies are made so the delete below has rows to remove along with the bin.
    CopyToNewsBin(*m_db, bin, CopySource::Feed, m_items);
    DeleteNewsBin(*m_db, bin);
    EXPECT_EQ(Integer("SELECT count(*) FROM newsbinsitems"), 0);
    EXPECT_FALSE(ReadNewsBinDraft(*m_db, bin));
}

TEST_F(NewsBinsTest, CopiesFromFeedsFoldersAndBinsSurviveTheirSources) {
    const int bin = CreateNewsBin(*m_db, {"Keep", ""});
    // The return value is the number of rows copied, and items_total grows by it.
    EXPECT_EQ(CopyToNewsBin(*m_db, bin, CopySource::Feed, m_items), 3);
    EXPECT_EQ(Integer("SELECT items_total FROM newsbins WHERE newsbin_id=?", {bin}), 3);
    // All three sources are unread, yet the bin counts them read: copies are stored read.
    EXPECT_EQ(Integer("SELECT items_read FROM newsbins WHERE newsbin_id=?", {bin}), 3);
    // In the order given, read whatever the source, with colour, guid, enclosure and page.
    EXPECT_EQ(Text("SELECT group_concat(title) FROM (SELECT title FROM newsbinsitems ORDER BY "
                   "newsbinitem_id)"),
              "One,Two,Three");
    EXPECT_EQ(Integer("SELECT count(*) FROM newsbinsitems WHERE read=1 AND item_color=255 AND "
                      "guid LIKE 'guid-%' AND enclosure_url='http://x/e.mp3' AND "
                      "page_contents='page' AND feed_title='Feed' AND feed_xml_url='http://x/f'"),
              3);

    // A folder copy carries no guid or enclosure, and neither does a copy made from it.
    m_db->Execute("INSERT INTO foldersitems (folder_id, item_id, feed_id, feed_title, title, "
                  "item_color, read) VALUES (1, ?, ?, 'Folder feed', 'From folder', 0, 0)",
                  {m_items[0], m_feed});
    // For a folder source the key is the folder copy's own row id, not the item id.
    const std::vector<int> folderCopy{static_cast<int>(m_db->LastInsertId())};
    EXPECT_EQ(CopyToNewsBin(*m_db, bin, CopySource::Folder, folderCopy), 1);
    EXPECT_EQ(Text("SELECT feed_title FROM newsbinsitems WHERE title='From folder'"),
              "Folder feed");
    // No guid came with the folder copy, so the bin's copy has NULL there.
    EXPECT_TRUE(m_db->Query("SELECT guid FROM newsbinsitems WHERE title='From folder'").IsNull(0));

    // Copying from a bin into itself doubles the rows.
    const std::vector<int> binCopy{
        Integer("SELECT min(newsbinitem_id) FROM newsbinsitems WHERE newsbin_id=?", {bin})};
    // The key is a bin copy's own id, the first row copied, titled One.
    EXPECT_EQ(CopyToNewsBin(*m_db, bin, CopySource::NewsBin, binCopy), 1);
    EXPECT_EQ(Integer("SELECT count(*) FROM newsbinsitems WHERE title='One'"), 2);
    // 3 from the feed, 1 from the folder and 1 from the bin itself make 5.
    EXPECT_EQ(Integer("SELECT items_total FROM newsbins WHERE newsbin_id=?", {bin}), 5);

    // Deleting the feed and its items leaves every copy readable.
    m_db->Execute("DELETE FROM items");
    m_db->Execute("DELETE FROM feeds WHERE feed_id=?", {m_feed});
    EXPECT_EQ(Integer("SELECT count(*) FROM newsbinsitems WHERE newsbin_id=? AND title<>''", {bin}),
              5);
}

TEST_F(NewsBinsTest, AnItemWithoutItsFeedIsStillCopiedAndUnknownKeysCopyNothing) {
    const int bin = CreateNewsBin(*m_db, {"Keep", ""});
    // The feed is deleted but its items remain.
    m_db->Execute("DELETE FROM feeds WHERE feed_id=?", {m_feed});
    const std::vector<int> keys{m_items[1], 99999};
    // Of the two keys only the stored item copies; 99999 is skipped, so the count is 1.
    EXPECT_EQ(CopyToNewsBin(*m_db, bin, CopySource::Feed, keys), 1);
    EXPECT_EQ(Text("SELECT title FROM newsbinsitems"), "Two");
    // An empty key list copies nothing and leaves the total at 1.
    EXPECT_EQ(CopyToNewsBin(*m_db, bin, CopySource::Feed, {}), 0);
    EXPECT_EQ(Integer("SELECT items_total FROM newsbins WHERE newsbin_id=?", {bin}), 1);
}

} // namespace
