/*
 * Checks NewItemsBatch, which sums new-item counts per feed across checks, builds one notice from
 * them and empties itself on Take, and TotalUnreadItems, which sums unread items over every feed.
 */
#include "views/new_items_notice.h"
#include "views/views_fixture.h"

#include <gtest/gtest.h>

TEST(NewItemsNotice, NamesTheCountAndUpToThreeFeedsBusiestFirst) {
    NewItemsBatch batch;
    EXPECT_TRUE(batch.IsEmpty());
    batch.Add(1, "Alpha", 2);
    batch.Add(2, "Beta", 7);
    batch.Add(3, "Gamma", 0); // nothing new: not named
    batch.Add(4, "Delta", 1);
    batch.Add(1, "Alpha", 3); // a second check of the same feed adds up
    batch.Add(5, "Epsilon", 1);
    // 2 + 7 + 0 + 1 + 3 + 1 gives 14.
    EXPECT_EQ(batch.Total(), 14);

    const NewItemsBatch::Notice notice = batch.Take();
    EXPECT_EQ(notice.summary, "14 new items");
    // Alpha's two checks add to 5; Gamma's zero is not named, and Epsilon is the one feed past the
    // first three.
    EXPECT_EQ(notice.body, "Beta (7), Alpha (5), Delta (1) and 1 more feeds");
    // The notice's feed is the busiest one, Beta.
    EXPECT_EQ(notice.feedId, 2);
    EXPECT_TRUE(batch.IsEmpty());

    batch.Add(9, "Only", 1);
    const NewItemsBatch::Notice one = batch.Take();
    EXPECT_EQ(one.summary, "1 new item");
    EXPECT_EQ(one.body, "Only (1)");
    EXPECT_EQ(batch.Take().total, 0);
}

class UnreadTotalTest : public ViewsTest {};

TEST_F(UnreadTotalTest, SumsEveryFeedsUnreadItems) {
    EXPECT_EQ(TotalUnreadItems(*m_db), 0);
    AddFeed("A", 0, 5, 2);
    AddFeed("B", 0, 4, 4, "http://example.org/b");
    AddFeed("C", 0, 10, 1, "http://example.org/c");
    // Total less read per feed: 3 + 0 + 9 gives 12.
    EXPECT_EQ(TotalUnreadItems(*m_db), 12);
}
