#include "workers/feed_queue.h"

#include <gtest/gtest.h>

TEST(FeedQueue, KeepsEachFeedOnceInArrivalOrder) {
    FeedQueue queue;
    EXPECT_TRUE(queue.AppendIfAbsent(7));
    EXPECT_TRUE(queue.AppendIfAbsent(3));
    EXPECT_FALSE(queue.AppendIfAbsent(7)) << "a feed already queued is not queued again";
    EXPECT_TRUE(queue.AppendIfAbsent(9));
    EXPECT_EQ(queue.Snapshot(), (std::vector<int>{7, 3, 9}));
    EXPECT_EQ(queue.Head(), 7);
    EXPECT_TRUE(queue.Contains(3));
    EXPECT_EQ(queue.Size(), 3u);
}

TEST(FeedQueue, TheHeadStaysQueuedUntilItsWorkerRemovesIt) {
    FeedQueue queue;
    queue.AppendIfAbsent(1);
    queue.AppendIfAbsent(2);
    // While the worker has feed 1 in hand, a producer sees it queued and does not add it.
    EXPECT_FALSE(queue.AppendIfAbsent(1));
    EXPECT_FALSE(queue.RemoveHeadIf(2)) << "only the feed at the head leaves by RemoveHeadIf";
    EXPECT_TRUE(queue.RemoveHeadIf(1));
    EXPECT_EQ(queue.Head(), 2);
    // A worker with several feeds in hand ends them in any order.
    queue.AppendIfAbsent(3);
    EXPECT_TRUE(queue.Remove(3));
    EXPECT_FALSE(queue.Remove(3));
    queue.RemoveHead();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Head(), std::nullopt);
    queue.RemoveHead(); // harmless on an empty queue
    EXPECT_TRUE(queue.Empty());
}
