/*
 * Checks the group selector, the feed lists and their unread counts, built from groups and feeds
 * added through the shared fixture. ReadGroupSelector puts the all-feeds entry first and turns the
 * stored SELECTED_GROUP parameter into an entry index. ChooseGroup goes the other way: it maps an
 * entry index and its text to a group id and stores that id. ReadFeedList orders all feeds
 * differently from one group, and FeedRowById rereads a single row together with its list
 * settings. NextFeedRowWithUnread is checked on rows built in memory.
 */
#include "subscriptions/feed_operations.h"
#include "views/feed_lists.h"
#include "views/views_fixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::Field;

namespace {

using FeedListTest = ViewsTest;

// Entry 0's text. The tests compare selector entries with it and pass it back to ChooseGroup.
const QString kAllFeeds = QStringLiteral("All feeds");

TEST_F(FeedListTest, SelectorListsGroupsByStoredBytesAndRestoresTheSelection) {
    const int news = AddGroup("News");
    AddGroup("\xC3\x89tudes"); // "Études": after every ASCII title in byte order
    const int apps = AddGroup("apps");
    const int tech = AddGroup("Tech");

    // The stored parameter text and the entry index it should select. "0", text that is not a
    // number and the id of no group all fall back to entry 0, while News selects 1 and apps
    // selects 3.
    struct Case {
        std::string stored;
        int selected;
    };
    // Entries: 0 all feeds, 1 News, 2 Tech, 3 apps, 4 Études.
    const Case cases[] = {{"0", 0},
                          {"abc", 0},
                          {std::to_string(tech + 100), 0},
                          {std::to_string(news), 1},
                          {std::to_string(apps), 3}};
    // Each case writes the parameter before reading, so no case depends on the one before it.
    for (const auto& [stored, selected] : cases) {
        SCOPED_TRACE(stored);
        WriteParameter(*m_db, "SELECTED_GROUP", stored);
        const GroupSelector selector = ReadGroupSelector(*m_db);
        // Byte order puts capitals before lower case, so "apps" follows "Tech", and the accented
        // title comes last.
        EXPECT_EQ(selector.entries, QStringList({kAllFeeds, "News", "Tech", "apps", "Études"}));
        EXPECT_EQ(selector.selected, selected);
    }

    // Id 0 names the all-feeds entry, and an unknown id gives an empty title.
    EXPECT_EQ(GroupTitleById(*m_db, 0), kAllFeeds);
    EXPECT_EQ(GroupTitleById(*m_db, tech), "Tech");
    EXPECT_EQ(GroupTitleById(*m_db, tech + 100), "");
}

TEST_F(FeedListTest, ChoosingAnEntryStoresItsGroup) {
    const int news = AddGroup("News");
    // The chosen group's id is returned and stored as decimal text, while entry 0 stores "0".
    EXPECT_EQ(ChooseGroup(*m_db, 1, "News"), news);
    EXPECT_EQ(ReadParameter(*m_db, "SELECTED_GROUP"), std::to_string(news));
    EXPECT_EQ(ChooseGroup(*m_db, 0, kAllFeeds), 0);
    EXPECT_EQ(ReadParameter(*m_db, "SELECTED_GROUP"), "0");
}

// A group may bear the all-feeds entry's text (an older file, another interface language):
// the entry must still mean all feeds, or all feeds could never be shown again.
TEST_F(FeedListTest, GroupTitledLikeTheAllFeedsEntryDoesNotCaptureIt) {
    // Here two entries share one text, so the index decides. Index 0 stays all feeds when reading
    // and when choosing, while index 1 with the same text resolves to the clashing group.
    const int clash = AddGroup("All feeds");
    WriteParameter(*m_db, "SELECTED_GROUP", "0");
    EXPECT_EQ(ReadGroupSelector(*m_db).selected, 0);
    EXPECT_EQ(ChooseGroup(*m_db, 0, kAllFeeds), 0);

    WriteParameter(*m_db, "SELECTED_GROUP", std::to_string(clash));
    EXPECT_EQ(ReadGroupSelector(*m_db).selected, 1);
    EXPECT_EQ(ChooseGroup(*m_db, 1, kAllFeeds), clash);
}

TEST_F(FeedListTest, DuplicateGroupTitlesSelectTheLastEntryAndChooseTheFirstGroup) {
    const int first = AddGroup("News");
    const int second = AddGroup("News");
    WriteParameter(*m_db, "SELECTED_GROUP", std::to_string(first));
    // The stored first id selects entry 2, the later of the two "News" entries. Both entries
    // resolve by title to the first group.
    EXPECT_EQ(ReadGroupSelector(*m_db).selected, 2);
    EXPECT_EQ(GroupIdOfEntry(*m_db, 1, "News"), first);
    EXPECT_EQ(GroupIdOfEntry(*m_db, 2, "News"), first);
    EXPECT_NE(second, first);
}

TEST_F(FeedListTest, AllFeedsPutUnreadFirstAndAGroupOrdersByTitleOnly) {
    const int news = AddGroup("News");
    const int other = AddGroup("Other");
    // Rows come back as {id, title, total − read, total}, so Zeta's 5 and 2 give 3 unread.
    const int zeta = AddFeed("Zeta", news, 5, 2);
    const int alpha = AddFeed("alpha", news, 3, 3);
    const int beta = AddFeed("Beta", other, 4, 0);
    const int untitled = AddFeed("", news, 0, 0, "http://x.example/rss?a=1&#38;b");
    // 1 − 2 gives −1, and the all-feeds order below places this feed among those with nothing
    // unread, so its first part holds only counts above zero.
    const int damaged = AddFeed("Damaged", other, 1, 2); // more read than total
    const int marked = AddFeed("<b class=x>Marked</b> &#65;", news, 1, 1);

    // Unread part by title bytes, then the rest: "" < "<b..." < "Damaged" < "alpha".
    EXPECT_THAT(ReadFeedList(*m_db, 0),
                ElementsAre(Field(&FeedRow::feedId, beta), Field(&FeedRow::feedId, zeta),
                            Field(&FeedRow::feedId, untitled), Field(&FeedRow::feedId, marked),
                            Field(&FeedRow::feedId, damaged), Field(&FeedRow::feedId, alpha)));

    const std::vector<FeedRow> newsRows = ReadFeedList(*m_db, news);
    // Within one group the unread count plays no part in the order. The untitled feed shows its
    // address with "&#38;" as stored, and the marked title loses its opening tag while "&#65;"
    // becomes "A" and "</b>" stays.
    EXPECT_THAT(newsRows, ElementsAre(FeedRow{untitled, "http://x.example/rss?a=1&#38;b", 0, 0},
                                      FeedRow{marked, "Marked</b> A", 0, 1},
                                      FeedRow{zeta, "Zeta", 3, 5}, FeedRow{alpha, "alpha", 0, 3}));
    // Zeta's 3 unread gives the unread icon, and alpha's 0 gives the read one.
    EXPECT_EQ(newsRows[2].Icon(), FeedIcon::Unread);
    EXPECT_EQ(newsRows[3].Icon(), FeedIcon::Read);

    // Only exactly zero is "nothing unread": a negative count keeps the badge and bold title.
    const std::vector<FeedRow> otherRows = ReadFeedList(*m_db, other);
    ASSERT_EQ(otherRows.size(), 2u);
    EXPECT_EQ(otherRows[1].unread, -1);
    EXPECT_EQ(otherRows[1].Icon(), FeedIcon::Unread);
    EXPECT_TRUE(otherRows[1].HasUnread());

    // A group id with no group gives an empty list, not every feed.
    EXPECT_TRUE(ReadFeedList(*m_db, other + 100).empty());
}

TEST_F(FeedListTest, FeedRowByIdGivesTheFreshRowAndItsListSettings) {
    const int feed = AddFeed("", 0, 7, 4, "http://x.example/rss?a=1&#38;b");
    // The update has no WHERE clause, so it reaches every feed, and this test holds only the one.
    m_db->Execute("UPDATE feeds SET items_pos=42, items_sort=-3, items_filter=5");

    const std::optional<FeedRowRefresh> refreshed = FeedRowById(*m_db, feed);
    ASSERT_TRUE(refreshed);
    // Unlike the full list, the refreshed row cleans an address shown in place of the title.
    EXPECT_EQ(refreshed->row, (FeedRow{feed, "http://x.example/rss?a=1&b", 3, 7}));
    // The list settings come back as stored, next to the row with 7 − 4 = 3 unread.
    EXPECT_EQ(refreshed->itemsPos, 42);
    EXPECT_EQ(refreshed->itemsSort, -3);
    EXPECT_EQ(refreshed->itemsFilter, 5);

    // An id past the only feed gives nothing.
    EXPECT_FALSE(FeedRowById(*m_db, feed + 1));
}

} // namespace

TEST(NextFeedRowWithUnreadTest, GoesOnAfterTheCurrentRowAndWrapsAround) {
    // Each row's id is its position + 1 and every row has a total of 9, so a result equal to a
    // position shows that the function returns an index, not an id.
    const auto rows = [](std::initializer_list<int> unread) {
        std::vector<FeedRow> list;
        for (const int count : unread)
            list.push_back(
                FeedRow{static_cast<int>(list.size()) + 1, QStringLiteral("f"), count, 9});
        return list;
    };
    // From index 1 the next positive count is at 3, and from 3 the search wraps round to 1.
    EXPECT_EQ(NextFeedRowWithUnread(rows({0, 3, 0, 2}), 1), 3);
    EXPECT_EQ(NextFeedRowWithUnread(rows({0, 3, 0, 2}), 3), 1) << "wraps around";
    EXPECT_EQ(NextFeedRowWithUnread(rows({0, 3, 0, 0}), 1), std::nullopt) << "only the current";
    // A current index of −1 starts the search at the front. The −1 count at index 1 is passed over
    // in favour of the 4 at index 3.
    EXPECT_EQ(NextFeedRowWithUnread(rows({0, -1, 0, 4}), -1), 3) << "a damaged count is no item";
    EXPECT_EQ(NextFeedRowWithUnread({}, -1), std::nullopt);
}
