#include "retrieval/host_round_robin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using ::testing::ElementsAre;
using Queued = std::vector<std::pair<int, std::string>>;

std::vector<int> TakeAll(HostRoundRobin& turns, const std::map<std::string, int>& room = {}) {
    std::map<std::string, int> left = room;
    std::vector<int> taken;
    while (const auto next = turns.Next([&](const std::string& host) {
        const auto limit = left.find(host);
        return limit == left.end() || limit->second > 0;
    })) {
        taken.push_back(next->first);
        if (const auto limit = left.find(next->second); limit != left.end())
            --limit->second;
    }
    return taken;
}

// Hosts take turns one feed at a time, in the order they first queued a feed; each host's
// feeds keep their queue order; a host without room is passed over, not waited for.
TEST(HostRoundRobin, HostsTakeTurnsAndEachKeepsItsQueueOrder) {
    HostRoundRobin turns;
    turns.Load({{1, "a"}, {2, "a"}, {3, "a"}, {4, "b"}, {5, "b"}, {6, "c"}});
    EXPECT_THAT(TakeAll(turns), ElementsAre(1, 4, 6, 2, 5, 3));

    turns.Load({{1, "a"}, {2, "a"}, {3, "a"}, {4, "b"}, {5, "b"}, {6, "c"}});
    EXPECT_THAT(TakeAll(turns, {{"a", 1}}), ElementsAre(4, 6, 1, 5));
}

// The turn carries over from one choosing to the next: a host that was served waits for the
// others, hosts new to the queue join at the end, and a host that drained leaves the turn.
TEST(HostRoundRobin, TheTurnCarriesOverBetweenChoosings) {
    HostRoundRobin turns;
    turns.Load({{1, "a"}, {2, "a"}, {3, "b"}, {4, "c"}});
    ASSERT_EQ(turns.Next([](const std::string&) { return true; })->first, 1); // a served

    // One slot free at a time, as transfers end: b, c, then a again.
    std::vector<int> taken;
    Queued queue = {{2, "a"}, {3, "b"}, {4, "c"}};
    for (int round = 0; round < 3; ++round) {
        turns.Load(queue);
        const auto next = turns.Next([](const std::string&) { return true; });
        ASSERT_TRUE(next);
        taken.push_back(next->first);
        std::erase_if(queue, [&](const auto& queued) { return queued.first == next->first; });
    }
    EXPECT_THAT(taken, ElementsAre(3, 4, 2));

    // b and c have drained; d is new and comes after a.
    turns.Load({{7, "d"}, {8, "a"}});
    EXPECT_EQ(turns.Hosts(), 2u);
    EXPECT_THAT(TakeAll(turns), ElementsAre(8, 7));
}

TEST(HostRoundRobin, NothingQueuedOrNoRoomGivesNone) {
    HostRoundRobin turns;
    turns.Load({});
    EXPECT_FALSE(turns.Next([](const std::string&) { return true; }));
    turns.Load({{1, "a"}});
    EXPECT_FALSE(turns.Next([](const std::string&) { return false; }));
}

} // namespace
