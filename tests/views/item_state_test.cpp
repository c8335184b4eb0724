// Read marks, colours and deletion over feeds, folders and news bins, with their counts.
#include "retrieval/feed_store.h"
#include "views/item_state.h"
#include "views_fixture.h"

#include <vector>

namespace {

// Fixture whose feed F starts with a read and b and c unread, next to a second feed G with one
// unread item whose key feed-scoped calls on F must leave alone.
class ItemStateTest : public ViewsTest {
protected:
    /// A feed whose counts agree with its items: a read, b and c unread.
    void SetUp() override {
        ViewsTest::SetUp();
        m_feed = AddFeed("F", 0, 3, 1);
        m_a = AddItem(m_feed, "2024-03-01 08:00:00", 1);
        m_b = AddItem(m_feed, "2024-03-02 08:00:00", 0);
        m_c = AddItem(m_feed, "2024-03-03 08:00:00", 0);
        m_other = AddFeed("G", 0, 1, 0, "http://example.org/g");
        m_foreign = AddItem(m_other, "2024-03-01 08:00:00", 0);
    }
    // Reads the stored counter and does not recount the items, so the tests see whether each call
    // keeps the counter in step.
    int FeedRead(int feedId) {
        return Integer("SELECT items_read FROM feeds WHERE feed_id=?", {feedId});
    }
    // The read flag of the item row itself, as opposed to any folder copy of it.
    int ReadOf(int itemId) { return Integer("SELECT read FROM items WHERE item_id=?", {itemId}); }

    int m_feed = 0, m_other = 0, m_a = 0, m_b = 0, m_c = 0, m_foreign = 0;
};

TEST_F(ItemStateTest, MarkingCountsOnlyTheRowsWhoseStateChanges) {
    // Three selected rows of which one is read: two change, the count rises by two.
    const std::vector<int> selected{m_a, m_b, m_c};
    ItemStateChange change = SetItemsRead(*m_db, ItemSource::Feed, m_feed, selected, true);
    EXPECT_EQ(change.changed, 2);
    // Counts compare as {total, read}: one row was already read and two changed, so F holds 3
    // items with 3 read.
    EXPECT_EQ(change.counts, (ContainerCounts{3, 3}));
    EXPECT_EQ(FeedRead(m_feed), 3);

    // Marking again changes nothing, however stale the list was.
    change = SetItemsRead(*m_db, ItemSource::Feed, m_feed, selected, true);
    // Only rows whose state differs are updated and counted, so repeating the call leaves the
    // counter at 3 instead of adding 3 again.
    EXPECT_EQ(change.changed, 0);
    EXPECT_EQ(FeedRead(m_feed), 3);

    const std::vector<int> one{m_b};
    change = SetItemsRead(*m_db, ItemSource::Feed, m_feed, one, false);
    EXPECT_EQ(change.changed, 1);
    // Unmarking b takes read from 3 to 2, so unread is 3 minus 2, giving 1.
    EXPECT_EQ(change.counts->Unread(), 1);
    EXPECT_EQ(ReadOf(m_b), 0);

    // A key of another feed is not this feed's to mark.
    const std::vector<int> foreign{m_foreign};
    // The selection is limited to the given container, so m_foreign is neither changed nor
    // counted.
    EXPECT_EQ(SetItemsRead(*m_db, ItemSource::Feed, m_feed, foreign, true).changed, 0);
    EXPECT_EQ(ReadOf(m_foreign), 0);
}

TEST_F(ItemStateTest, MarkFeedAsReadMarksEveryItemAndSetsTheCount) {
    // Only b and c were unread, so two rows change, and every item of F ends read while G's item
    // is untouched.
    const ItemStateChange change = MarkFeedAsRead(*m_db, m_feed);
    EXPECT_EQ(change.changed, 2);
    EXPECT_EQ(change.counts->Unread(), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=? AND read=1", {m_feed}), 3);
    EXPECT_EQ(ReadOf(m_foreign), 0);
}

TEST_F(ItemStateTest, ColourGoesOnTheSelectedRowsOnly) {
    const std::vector<int> two{m_a, m_c};
    // The colour call takes no container, only keys, and returns how many rows it coloured.
    EXPECT_EQ(SetItemsColor(*m_db, ItemSource::Feed, two, 16776960), 2);
    EXPECT_EQ(Integer("SELECT item_color FROM items WHERE item_id=?", {m_a}), 16776960);
    EXPECT_EQ(Integer("SELECT item_color FROM items WHERE item_id=?", {m_c}), 16776960);
    // b was not selected and keeps its colour of 0.
    EXPECT_EQ(Integer("SELECT item_color FROM items WHERE item_id=?", {m_b}), 0);
}

TEST_F(ItemStateTest, DeletingLowersTotalByAllAndReadByTheReadOnes) {
    const int d = AddItem(m_feed, "2024-03-04 08:00:00", 1);
    // With d read, the feed holds 4 items, a and d read.
    m_db->Execute("UPDATE feeds SET items_total=4, items_read=2 WHERE feed_id=?", {m_feed});
    // A folder copy of a deleted item stays.
    m_db->Execute("INSERT INTO foldersitems (folder_id, item_id, title, read) VALUES (1, ?, "
                  "'copy', 0)",
                  {m_a});
    const std::vector<int> selected{m_a, d, m_b}; // two read, one unread
    // Deleting a, d and b takes total from 4 to 1 and read from 2 to 0, because both read rows go;
    // the folder copy of a is kept.
    const ItemStateChange change = DeleteItems(*m_db, ItemSource::Feed, m_feed, selected);
    EXPECT_EQ(change.changed, 3);
    EXPECT_EQ(change.counts, (ContainerCounts{1, 0}));
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=?", {m_feed}), 1);
    EXPECT_EQ(Integer("SELECT count(*) FROM foldersitems WHERE item_id=?", {m_a}), 1);
}

// A deleted item does not come back at the next check while the document still lists it; a
// deleted folder copy says nothing about the feed.
TEST_F(ItemStateTest, ADeletedFeedItemIsNotStoredAgainByTheNextCheck) {
    // Titles and description are set to match the document entries built below, so the check can
    // recognise A, B and C as items it has seen.
    m_db->Execute("UPDATE items SET title=CASE item_id WHEN ? THEN 'A' WHEN ? THEN 'B' ELSE 'C' "
                  "END, description='d' WHERE feed_id=?",
                  {m_a, m_b, m_feed});
    const std::vector<int> copies{m_c};
    m_db->Execute("INSERT INTO foldersitems (folderitem_id, folder_id, item_id, title, read) "
                  "VALUES (?, 1, ?, 'C', 0)",
                  {m_c, m_c});
    (void)DeleteItems(*m_db, ItemSource::Folder, 1, copies);
    const std::vector<int> selected{m_a, m_c};
    ASSERT_EQ(DeleteItems(*m_db, ItemSource::Feed, m_feed, selected).changed, 2);

    // The document still lists A, B and C with their original stamps, plus a new entry D.
    std::vector<ItemFields> document(3);
    const char* titles[] = {"A", "B", "C"};
    const char* stamps[] = {"2024-03-01 08:00:00", "2024-03-02 08:00:00", "2024-03-03 08:00:00"};
    for (int i = 0; i < 3; ++i) {
        document[i].title = titles[i];
        document[i].description = "d";
        document[i].timestamp = stamps[i];
    }
    ItemFields fresh;
    fresh.title = "D";
    fresh.description = "d";
    document.push_back(fresh);
    ComparisonSet compared(m_feed, document.size());
    // Only D is stored: B still exists, and A and C are deleted but must not be inserted again.
    EXPECT_EQ(InsertNewItems(*m_db, {m_feed, false, "2024-03-05 08:00:00"}, compared, document), 1);
    EXPECT_EQ(
        Integer("SELECT count(*) FROM items WHERE feed_id=? AND title IN ('A', 'C')", {m_feed}), 0);
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE feed_id=? AND title='D'", {m_feed}), 1);
}

TEST_F(ItemStateTest, FolderCopiesKeepTheirOwnStateApartFromTheItem) {
    // Folder P holds copies of b and c, both unread, with matching counts.
    m_db->Execute("INSERT INTO folders (title, items_total, items_read) VALUES ('P', 2, 0)");
    const int folder = static_cast<int>(m_db->LastInsertId());
    std::vector<int> copies;
    for (const int item : {m_b, m_c}) {
        m_db->Execute("INSERT INTO foldersitems (folder_id, item_id, feed_id, item_color, read) "
                      "VALUES (?, ?, ?, 0, 0)",
                      {folder, item, m_feed});
        copies.push_back(static_cast<int>(m_db->LastInsertId()));
    }
    // Marking the copies moves only the folder counts to {2, 2}; item b stays unread and F's
    // counter stays 1.
    EXPECT_EQ(SetItemsRead(*m_db, ItemSource::Folder, folder, copies, true).counts,
              (ContainerCounts{2, 2}));
    EXPECT_EQ(ReadOf(m_b), 0);
    EXPECT_EQ(FeedRead(m_feed), 1);
    // Colour on copies is written to the folder rows, not to the items they came from.
    EXPECT_EQ(SetItemsColor(*m_db, ItemSource::Folder, copies, 255), 2);
    EXPECT_EQ(Integer("SELECT item_color FROM items WHERE item_id=?", {m_b}), 0);

    // The countdown marks a copy once and touches neither the item nor the feed.
    SetItemsRead(*m_db, ItemSource::Folder, folder, copies, false);
    const auto marked = MarkShownFolderItemAsRead(*m_db, copies[0]);
    ASSERT_TRUE(marked);
    EXPECT_EQ(*marked, (AutoMarkedFolderItem{copies[0], folder, 1}));
    // A copy that is already read, or a key with no row, gives an empty result rather than an
    // error.
    EXPECT_FALSE(MarkShownFolderItemAsRead(*m_db, copies[0]));
    EXPECT_FALSE(MarkShownFolderItemAsRead(*m_db, 9999));
    EXPECT_EQ(ReadOf(m_b), 0);
    EXPECT_EQ(FeedRead(m_feed), 1);

    // Deleting every copy empties the folder's counts while both item rows remain.
    EXPECT_EQ(DeleteItems(*m_db, ItemSource::Folder, folder, copies).counts,
              (ContainerCounts{0, 0}));
    EXPECT_EQ(Integer("SELECT count(*) FROM items WHERE item_id IN (?, ?)", {m_b, m_c}), 2);
}

TEST_F(ItemStateTest, ALongSelectionIsOneStatement) {
    // 5,000 keys in one bound value; far beyond SQLite's limit of parameters per statement.
    std::vector<int> keys;
    // The transaction lets the 5,000 inserts commit once instead of once each.
    m_db->Execute("BEGIN");
    for (int i = 0; i < 5000; ++i)
        keys.push_back(AddItem(m_feed, "2024-04-01 00:00:00", 0));
    // Raising the total keeps the counter consistent with the items: 3 plus 5000.
    m_db->Execute("UPDATE feeds SET items_total=items_total+5000 WHERE feed_id=?", {m_feed});
    m_db->Execute("COMMIT");
    EXPECT_EQ(SetItemsRead(*m_db, ItemSource::Feed, m_feed, keys, true).changed, 5000);
    // All 5,000 were marked read, so deleting them takes total back to 3 and read back to 1.
    EXPECT_EQ(DeleteItems(*m_db, ItemSource::Feed, m_feed, keys).counts, (ContainerCounts{3, 1}));
}

} // namespace
