#include "retrieval/feed_store.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr const char* kNow = "2026-12-12 12:00:00";

ItemFields Item(std::string title, std::string timestamp = {}, std::string link = {}) {
    ItemFields item;
    item.title = std::move(title);
    item.description = "Same description";
    item.timestamp = std::move(timestamp);
    item.link = std::move(link);
    return item;
}

class FeedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("s.rdb").toStdString());
        PrepareDatabase(*m_db);
    }
    /// One document's worth of storing, as the parse worker does it.
    int Store(const std::vector<ItemFields>& items, bool downloadPage = false) {
        return StoreWith(*m_db, items, downloadPage);
    }
    static int StoreWith(TSQLiteDatabase& db, const std::vector<ItemFields>& items,
                         bool downloadPage = false) {
        ComparisonSet compared(1, items.size());
        return InsertNewItems(db, {1, downloadPage, kNow}, compared, items);
    }
    int Count(const char* sql) { return m_db->Query(sql).IntegerField(0); }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(FeedStoreTest, TheSameDocumentTwiceStoresItsItemsOnce) {
    const std::vector<ItemFields> document{Item("Dated", "2005-01-05 08:04:09"), Item("Undated")};
    EXPECT_EQ(Store(document), 2);
    EXPECT_EQ(Store(document), 0);
    EXPECT_EQ(Count("SELECT items_total FROM feeds WHERE feed_id=1"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM foldersaddqueue"), 2);
    EXPECT_EQ(m_db->Query("SELECT timestamp FROM items WHERE title='Undated'").TextField(0), kNow);
}

TEST_F(FeedStoreTest, ADifferentDateOrTitleMakesANewItem) {
    Store({Item("Story", "2005-01-05 08:04:09")});
    EXPECT_EQ(Store({Item("Story", "2005-01-05 08:04:10")}), 1); // another date
    EXPECT_EQ(Store({Item("Story")}), 0);                        // undated: title and text match
    EXPECT_EQ(Store({Item("Story, updated")}), 1);               // changed title
}

// A document longer than the window compares with as many stored items as it holds, so an
// unchanged long document adds nothing.
TEST_F(FeedStoreTest, ALongDocumentCheckedTwiceStoresNothingTheSecondTime) {
    std::vector<ItemFields> podcast;
    for (int i = 0; i < 600; ++i)
        podcast.push_back(Item("Episode " + std::to_string(i), "2020-01-01 00:00:00"));
    EXPECT_EQ(Store(podcast), 600);
    EXPECT_EQ(Store(podcast), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM items WHERE feed_id=1"), 600);
}

// Two writers on one file: the second's test is re-read inside each batch's write
// transaction, so items the first stored between two batches are not stored again.
TEST_F(FeedStoreTest, AnotherWritersItemsBetweenBatchesAreNotStoredAgain) {
    TSQLiteDatabase other(m_db->Path());
    const std::vector<ItemFields> document{Item("A"), Item("B"), Item("C"), Item("D")};
    ComparisonSet compared(1, document.size());
    const ItemInsertContext context{1, false, kNow};
    EXPECT_EQ(InsertNewItems(*m_db, context, compared, std::span(document).first(2)), 2);
    EXPECT_EQ(StoreWith(other, document), 2); // A and B are there; C and D are new to it
    EXPECT_EQ(InsertNewItems(*m_db, context, compared, std::span(document).subspan(2)), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM items WHERE feed_id=1"), 4);
    EXPECT_EQ(Count("SELECT items_total FROM feeds WHERE feed_id=1"), 4);
}

// A write lock held elsewhere beyond the busy timeout fails the batch; nothing of it stays.
TEST_F(FeedStoreTest, ALockedFileFailsTheBatchWithoutAHalfChange) {
    TSQLiteDatabase other(m_db->Path());
    m_db->SetBusyTimeout(50);
    TransactionGuard holding(other, TransactionGuard::Kind::Immediate);
    EXPECT_THROW(Store({Item("A")}), ESQLiteException);
    holding.commit();
    EXPECT_EQ(Count("SELECT count(*) FROM items WHERE feed_id=1"), 0);
    EXPECT_EQ(Store({Item("A")}), 1);
}

TEST_F(FeedStoreTest, OnlyTheLast512ItemsAreCompared) {
    std::vector<ItemFields> many;
    for (int i = 0; i < 513; ++i)
        many.push_back(Item("Item " + std::to_string(i), "2005-01-05 08:04:09"));
    EXPECT_EQ(Store(many), 513);
    EXPECT_EQ(Store({many.front()}), 1); // the oldest fell out of the window
    EXPECT_EQ(Store({many.back()}), 0);
}

// An item listed twice in one document is stored twice: the comparison covers stored items only.
TEST_F(FeedStoreTest, RepeatsWithinOneDocumentAreAllStored) {
    EXPECT_EQ(Store({Item("Twice"), Item("Twice")}), 2);
}

TEST_F(FeedStoreTest, StoredNullsMatchNothing) {
    m_db->Execute("INSERT INTO items (feed_id, timestamp, title, description, item_color, read) "
                  "VALUES (1, NULL, 'No date', 'Same description', 0, 0)");
    EXPECT_EQ(Store({Item("No date", "2005-01-05 08:04:09")}), 1); // dated: NULL never equal
    EXPECT_EQ(Store({Item("No date")}), 0);                        // undated: title and text match
}

TEST_F(FeedStoreTest, PagesAreQueuedOnlyForItemsWithALink) {
    Store({Item("Linked", {}, "https://example.org/a"), Item("Bare")}, /*downloadPage=*/true);
    EXPECT_EQ(Count("SELECT count(*) FROM downloadpagequeue"), 1);
    EXPECT_EQ(m_db->Query("SELECT page_url FROM downloadpagequeue").TextField(0),
              "https://example.org/a");
}

TEST_F(FeedStoreTest, AChannelWithoutTitleKeepsTheFeedTitle) {
    const std::string before = m_db->Query("SELECT title FROM feeds WHERE feed_id=1").TextField(0);
    ChannelFields channel;
    channel.description = "New description";
    UpdateChannel(*m_db, 1, channel);
    const TSQLiteTable feed = m_db->Query("SELECT title, description FROM feeds WHERE feed_id=1");
    EXPECT_EQ(feed.TextField(0), before);
    EXPECT_EQ(feed.TextField(1), "New description");
}

} // namespace
