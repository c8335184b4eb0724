/*
 * Runs the item-list layer against the database set up by the ViewsTest fixture. ReadItemRows and
 * ReadItemList return a feed's rows for a filter index, a sort code and a "now" moment, with texts
 * cleaned for display, while BuildItemQuery and ItemFilterClause expose the SQL text and its bound
 * values. Pure helpers choose the next sort code, the header marker, colour parts, the row to
 * select, the display date and the next unread row. Feed-level calls read and store each feed's
 * position, sort, filter and column widths. ItemList keeps rows compactly and decodes a row's
 * texts only when asked.
 */
#include "store/enclosure_rows.h"
#include "views/item_list_query.h"
#include "views/views_fixture.h"

#include <gmock/gmock.h>

#include <map>

using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

namespace {

// Parses stamps in the same "yyyy-MM-dd HH:mm:ss" layout the items are stored in, as a local time.
QDateTime At(const char* stamp) {
    return QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The order of rows is kept, so ElementsAreArray checks ordering as well as membership.
std::vector<QString> Titles(const std::vector<ItemRow>& rows) {
    std::vector<QString> titles;
    for (const ItemRow& row : rows)
        titles.push_back(row.title);
    return titles;
}

// Turns "ABC" into {"A", "B", "C"} to match one-letter titles; "" gives an empty vector, which
// matches a result with no rows.
std::vector<QString> Letters(const char* letters) {
    std::vector<QString> result;
    for (const char* c = letters; *c != '\0'; ++c)
        result.emplace_back(QLatin1Char(*c));
    return result;
}

// Items at chosen distances from Wednesday 2026-12-16 10:30:00, each just inside or just
// outside a filter's bound; the title names the item.
class ItemFilterTest : public ViewsTest {
protected:
    // Thirteen items A to M with mixed read flags go into one feed. One more item at "now" goes
    // into another feed and must never appear for m_feed.
    void SetUp() override {
        ViewsTest::SetUp();
        m_feed = AddFeed("Feed");
        const struct {
            const char* title;
            const char* stamp;
            int read;
        } items[] = {
            {"A", "2026-12-16 10:30:00", 0}, // now
            {"B", "2026-12-16 00:00:00", 1}, // today at midnight
            {"C", "2026-12-15 10:30:00", 0}, // exactly 24 hours back
            {"D", "2026-12-15 10:29:59", 1}, // yesterday, beyond 24 hours
            {"E", "2026-12-14 00:00:00", 0}, // Monday at midnight
            {"F", "2026-12-13 23:59:59", 0}, // the Sunday before
            {"G", "2026-12-09 10:30:00", 1}, // exactly 7 days back
            {"H", "2026-12-01 00:00:00", 0}, // first of the month
            {"I", "2026-11-30 23:59:59", 0}, // last month, inside 30 days
            {"J", "2026-11-16 10:29:59", 0}, // just beyond 30 days
            {"K", "2026-01-01 00:00:00", 1}, // first of the year
            {"L", "2025-12-31 23:59:59", 0}, // last year, inside 365 days
            {"M", "2025-12-16 10:29:59", 0}, // just beyond 365 days
        };
        for (const auto& item : items)
            AddItem(m_feed, item.stamp, item.read, item.title);
        AddItem(AddFeed("Other feed"), "2026-12-16 10:30:00", 0, "other");
    }
    // Id of the feed under test, set in SetUp before any case runs.
    int m_feed = 0;
};

// From the expectations, the indexes mean: 0 all, 1 unread, 2 today, 3 yesterday, 4 last 24 hours,
// 5 this week, 6 last 7 days, 7 this month, 8 last 30 days, 9 this year and 10 last 365 days.
// Filter 4 keeps C at exactly 24 hours and drops D one second earlier. The week bound has no upper
// end: at Monday 08:00, item A two days later still counts.
TEST_F(ItemFilterTest, EveryFilterKeepsExactlyTheItemsInsideItsBound) {
    const struct {
        int filter;
        const char* now;
        const char* expected;
    } cases[] = {
        {0, "2026-12-16 10:30:00", "ABCDEFGHIJKLM"},
        {1, "2026-12-16 10:30:00", "ACEFHIJLM"},
        {2, "2026-12-16 10:30:00", "AB"},
        {3, "2026-12-16 10:30:00", "CD"},
        {4, "2026-12-16 10:30:00", "ABC"},
        {5, "2026-12-16 10:30:00", "ABCDE"},
        {5, "2026-12-14 08:00:00", "ABCDE"}, // a Monday: from that very midnight
        {5, "2026-12-20 23:00:00", "ABCDE"}, // a Sunday: from the Monday six days before
        {6, "2026-12-16 10:30:00", "ABCDEFG"},
        {7, "2026-12-16 10:30:00", "ABCDEFGH"},
        {8, "2026-12-16 10:30:00", "ABCDEFGHI"},
        {9, "2026-12-16 10:30:00", "ABCDEFGHIJK"},
        {10, "2026-12-16 10:30:00", "ABCDEFGHIJKL"},
        {2, "2026-12-17 09:00:00", ""},               // a day without items
        {11, "2026-12-16 10:30:00", "ABCDEFGHIJKLM"}, // unknown indexes filter nothing
        {-1, "2026-12-16 10:30:00", "ABCDEFGHIJKLM"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the filter and the moment, since the same filter appears at
        // several moments.
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " at " << c.now);
        // Code -2 lists the newest first, so the letters come in order.
        EXPECT_THAT(Titles(ReadItemRows(*m_db, m_feed, c.filter, -2, At(c.now))),
                    ElementsAreArray(Letters(c.expected)));
    }
}

// Calendar filters step back to a midnight, and 30 or 365 day filters step back exact days from
// now. Friday 2027-01-01 gives Monday 2026-12-28 across the year. Going 30 days back from
// 2024-03-15 passes 29 February and lands on 02-14, and 365 days back from 2024-03-01 lands on
// 2023-03-02. Today and Yesterday give a date followed by % as their one value.
TEST_F(ItemFilterTest, CalendarBoundsStartAtMidnightAndStepWholeDays) {
    const struct {
        ItemFilter filter;
        const char* now;
        const char* bound;
    } cases[] = {
        {ItemFilter::ThisWeek, "2026-12-14 08:00:00", "2026-12-14 00:00:00"},
        {ItemFilter::ThisWeek, "2026-12-20 23:00:00", "2026-12-14 00:00:00"},
        {ItemFilter::ThisWeek, "2027-01-01 12:00:00", "2026-12-28 00:00:00"},
        {ItemFilter::ThisMonth, "2024-03-01 09:15:00", "2024-03-01 00:00:00"},
        {ItemFilter::ThisYear, "2024-12-31 23:59:59", "2024-01-01 00:00:00"},
        {ItemFilter::LastMonth, "2024-03-15 09:15:07", "2024-02-14 09:15:07"}, // leap year
        {ItemFilter::LastYear, "2024-03-01 00:00:00", "2023-03-02 00:00:00"},
        {ItemFilter::Today, "2026-12-16 10:30:00", "2026-12-16%"},
        {ItemFilter::Yesterday, "2027-01-01 00:00:00", "2026-12-31%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.filter) << " at " << c.now);
        const SqlClause clause = ItemFilterClause(static_cast<int>(c.filter), At(c.now));
        // Every filter here binds exactly one value.
        ASSERT_EQ(clause.params.size(), 1u);
        EXPECT_EQ(std::get<std::string>(clause.params[0].storage()), c.bound);
        // The bound is a value, never part of the text.
        EXPECT_EQ(clause.text.find('2'), std::string::npos) << clause.text;
    }
}

using ItemListTest = ViewsTest;

// The size of the code picks the column and its sign the direction: 1 read flag, 2 date, 3 the
// fifth AddItem text, 4 the fourth. Ties always go newest first, even when descending. Texts
// compare by byte: 'Z' is 0x5A, 'a' is 0x61 and "é" starts with 0xC3. The marker column is the
// size of the code minus one.
TEST_F(ItemListTest, EverySortCodeOrdersByItsColumnThenNewestFirst) {
    const int feed = AddFeed("Feed");
    // Byte order of the texts: "Zed" < "alpha" < "élan".
    const int id1 = AddItem(feed, "2026-12-10 10:00:00", 1, "Zed", "alpha");
    const int id2 = AddItem(feed, "2026-12-11 10:00:00", 0, "\xC3\xA9lan", "Zed");
    const int id3 = AddItem(feed, "2026-12-12 10:00:00", 1, "alpha", "\xC3\xA9lan");
    const int id4 = AddItem(feed, "2026-12-13 10:00:00", 0, "alpha", "alpha");
    const std::map<int, int> id{{1, id1}, {2, id2}, {3, id3}, {4, id4}};

    const struct {
        int code;
        std::vector<int> order; // fixture numbers
        std::optional<SortMarker> marker;
    } cases[] = {
        {1, {4, 2, 3, 1}, SortMarker{0, ItemIcon::SortAscending}},
        {-1, {3, 1, 4, 2}, SortMarker{0, ItemIcon::SortDescending}},
        {2, {1, 2, 3, 4}, SortMarker{1, ItemIcon::SortAscending}},
        {-2, {4, 3, 2, 1}, SortMarker{1, ItemIcon::SortDescending}},
        {3, {2, 4, 1, 3}, SortMarker{2, ItemIcon::SortAscending}},
        {-3, {3, 4, 1, 2}, SortMarker{2, ItemIcon::SortDescending}},
        {4, {1, 4, 3, 2}, SortMarker{3, ItemIcon::SortAscending}},
        {-4, {2, 4, 3, 1}, SortMarker{3, ItemIcon::SortDescending}},
    };
    const QDateTime now = At("2026-12-16 10:30:00");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<int> expected;
        for (const int n : c.order)
            expected.push_back(id.at(n));
        std::vector<int> actual;
        for (const ItemRow& row : ReadItemRows(*m_db, feed, 0, c.code, now))
            actual.push_back(row.itemId);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(SortMarkerOf(c.code), c.marker);
    }

    // Codes outside ±1 to ±4 add no ORDER BY and no marker, so rows come back in no set order and
    // are compared unordered.
    for (const int code : {0, 5, -5, 100}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(BuildItemQuery(feed, 0, code, now).text.find("ORDER BY"), std::string::npos);
        EXPECT_FALSE(SortMarkerOf(code));
        std::vector<int> actual;
        for (const ItemRow& row : ReadItemRows(*m_db, feed, 0, code, now))
            actual.push_back(row.itemId);
        EXPECT_THAT(actual, UnorderedElementsAreArray({id1, id2, id3, id4}));
    }
}

TEST_F(ItemListTest, RowsCarryCleanedTextsColourAndReadState) {
    const int feed = AddFeed("Feed");
    const int item =
        AddItem(feed, "2026-12-10 10:00:00", 1, "<b style=x>Big</b> &#x263A;", "Ann &#38; Bo");
    // The colour is written straight to the row to show ReadItemRows passes the stored number
    // through unchanged.
    m_db->Execute("UPDATE items SET item_color=16776960 WHERE item_id=?", {item});
    EXPECT_THAT(
        ReadItemRows(*m_db, feed, 0, 2, At("2026-12-16 10:30:00")),
        ElementsAreArray({ItemRow{item, "2026-12-10 10:00:00", QStringLiteral("Big</b> \u263A"),
                                  "Ann & Bo", 16776960, 1}}));
}

TEST_F(ItemListTest, RowsKnowWhichItemsCarryMediaFiles) {
    const int feed = AddFeed("Feed");
    const int other = AddFeed("Other");
    const QDateTime now = At("2026-12-16 10:30:00");
    const int plain = AddItem(feed, "2026-12-10 10:00:00", 0, "plain", "a");
    // Asking before any enclosure is stored must answer false rather than fail.
    EXPECT_FALSE(ReadItemList(*m_db, feed, 0, 2, now).HasMedia(0)); // no enclosures table yet
    const int episode = AddItem(feed, "2026-12-11 10:00:00", 0, "episode", "a");
    const int elsewhere = AddItem(other, "2026-12-11 10:00:00", 0, "episode", "a");
    const EnclosureFields audio[] = {{.url = "https://cdn.example.org/1.mp3"}};
    StoreItemEnclosures(*m_db, episode, audio);
    // The item in the other feed also gets an enclosure, so a true HasMedia has to come from this
    // feed's own item.
    StoreItemEnclosures(*m_db, elsewhere, audio);
    const ItemList list = ReadItemList(*m_db, feed, 0, 2, now);
    // Code 2 sorts oldest first, so plain (day 10) is row 0 and episode (day 11) is row 1.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.ItemId(0), plain);
    EXPECT_FALSE(list.HasMedia(0));
    EXPECT_EQ(list.ItemId(1), episode);
    EXPECT_TRUE(list.HasMedia(1));
}

// Clicking column c gives code c+1. If the current code already is ±(c+1) its sign flips, as 4
// then -4 on column 3; any other current code, 9 included, starts ascending. Column 4 and negative
// columns give no code.
TEST(ItemListRules, ColumnClickFlipsItsOwnColumnAndStartsOthersAscending) {
    const struct {
        int current;
        int column;
        std::optional<int> next;
    } cases[] = {
        {4, 3, -4},
        {-4, 3, 4},
        {-4, 1, 2},
        {0, 0, 1},
        {-1, 0, 1},
        {9, 2, 3},
        {2, 4, std::nullopt}, // the hidden colour column does not sort
        {2, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " click " << c.column);
        EXPECT_EQ(SortCodeAfterClick(c.current, c.column), c.next);
    }
}

// Red sits in the low byte, then green, then blue: 32768 is 0x008000, giving green 128, and
// 16711680 is 0xFF0000, giving blue 255.
TEST(ItemListRules, ColoursKeepRedInTheLowByte) {
    EXPECT_EQ(ItemColorComponents(255), (ItemColorRgb{255, 0, 0}));
    EXPECT_EQ(ItemColorComponents(32768), (ItemColorRgb{0, 128, 0}));
    EXPECT_EQ(ItemColorComponents(16711680), (ItemColorRgb{0, 0, 255}));
    EXPECT_EQ(ItemColorComponents(16776960), (ItemColorRgb{0, 255, 255}));
}

// An id no longer in the rows falls back to row 0, and an empty list gives -1.
TEST(ItemListRules, RememberedItemIsSelectedElseTheFirst) {
    const std::vector<ItemRow> rows{{7, {}, {}, {}, 0, 0}, {9, {}, {}, {}, 0, 0}};
    EXPECT_EQ(RowToSelect(rows, 9), 1);
    EXPECT_EQ(RowToSelect(rows, 8), 0); // filtered out or deleted
    EXPECT_EQ(RowToSelect({}, 9), -1);
}

// A midnight time shows only the locale's short date; any other time adds a space and the time,
// with no zone and no trailing blank.
TEST(ItemListRules, DisplayDateLeavesOutMidnightAndTheZone) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QDateTime now = At("2026-12-16 10:30:00");
    const QString shortDate = locale.toString(QDate(2026, 12, 5), QLocale::ShortFormat);

    EXPECT_EQ(ItemDisplayDate("2026-12-05 00:00:00", now, locale), shortDate);
    const QString withTime = ItemDisplayDate("2026-12-05 14:07:09", now, locale);
    EXPECT_TRUE(withTime.startsWith(shortDate + QLatin1Char(' '))) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains(QStringLiteral("2:07:09"))) << withTime.toStdString();
    EXPECT_EQ(withTime, withTime.trimmed());
    EXPECT_FALSE(withTime.contains(now.timeZoneAbbreviation())) << withTime.toStdString();
    // Not a timestamp: the moment of the load is shown.
    EXPECT_TRUE(ItemDisplayDate("soon", now, locale)
                    .startsWith(locale.toString(now.date(), QLocale::ShortFormat)));
}

TEST_F(ItemListTest, FeedViewReadsHeaderAndSettingsAndRemembersChanges) {
    const int feed = AddFeed("", 0, 0, 0, "http://x.example/feed?a&#38;b");
    m_db->Execute("UPDATE feeds SET link='http://x.example/?a=1&#38;b', copyright='&#169; Me', "
                  "description='<i class=c>Daily</i>', items_pos=12, items_sort=-3, "
                  "items_filter=4 WHERE feed_id=?",
                  {feed});

    std::optional<FeedItemView> view = ReadFeedItemView(*m_db, feed);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header, (FeedHeader{"http://x.example/feed?a&#38;b",
                                        "http://x.example/?a=1&#38;b", "\u00A9 Me", "Daily</i>"}));
    EXPECT_EQ(view->itemsPos, 12);
    EXPECT_EQ(view->itemsSort, -3);
    EXPECT_EQ(view->itemsFilter, 4);
    // No widths were stored, so the built-in 55, 55, 175 are returned.
    EXPECT_EQ(view->columnWidths, (ItemColumnWidths{55, 55, 175}));

    SaveItemPosition(*m_db, feed, 31);
    // The stored sort is -3 and column 2 maps to code 3, so the first click flips it to 3 and
    // stores the widths; the second flips it back to -3.
    EXPECT_EQ(ApplyColumnClick(*m_db, feed, 2, {60, 70, 80}), 3);
    EXPECT_EQ(ApplyColumnClick(*m_db, feed, 2, {61, 71, 81}), -3);
    EXPECT_EQ(ApplyColumnClick(*m_db, feed, 4, {1, 1, 1}), std::nullopt); // writes nothing
    // Changing the filter also stores the widths it is given, which is why 62, 72, 82 are read
    // back below.
    ApplyFilterChange(*m_db, feed, 7, {62, 72, 82});

    view = ReadFeedItemView(*m_db, feed);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->itemsPos, 31);
    EXPECT_EQ(view->itemsSort, -3);
    EXPECT_EQ(view->itemsFilter, 7);
    EXPECT_EQ(view->columnWidths, (ItemColumnWidths{62, 72, 82}));

    // An id with no feed row gives nullopt rather than an empty view.
    EXPECT_FALSE(ReadFeedItemView(*m_db, feed + 1));
    EXPECT_EQ(NoFeedSelectedHeader(), (FeedHeader{"No feed selected", " ", " ", " "}));
}

// Append takes the raw stored bytes; Row decodes them, so entities resolve, the leading tag goes,
// and bytes that are not UTF-8 give an empty text.
TEST(ItemListRules, CompactRowsKeepEachTextApartAndDecodeOnRequest) {
    ItemList list;
    list.Append(7, "2026-12-10 10:00:00", "A &#38; B", "", 255, 0);
    list.Append(9, "", "", "Z\xC3\xBCrich", 0, 1);
    list.Append(11, "x", "\xFF broken", "<i class=a>Ann", 0, 0);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.Row(0), (ItemRow{7, "2026-12-10 10:00:00", "A & B", "", 255, 0}));
    EXPECT_EQ(list.Row(1), (ItemRow{9, "", "", QStringLiteral("Z\u00FCrich"), 0, 1}));
    EXPECT_EQ(list.Row(2), (ItemRow{11, "x", "", "Ann", 0, 0})); // not UTF-8: empty
    EXPECT_EQ(list.RowToSelect(9), 1);
    EXPECT_EQ(list.RowToSelect(8), 0);
    EXPECT_EQ(ItemList().RowToSelect(9), -1);
    // SetRead changes one row's flag in place without any database call.
    list.SetRead(0, 1);
    EXPECT_EQ(list.Read(0), 1);
}

} // namespace

// Widths count as built-in when they are 55:55:175 scaled by one factor and rounded. At 1.25 that
// is 68.75 and 218.75, rounded to 69 and 219. Another ratio, or all zeros, does not count.
TEST(ItemColumnWidthsTest, OnlyTheBuiltInRatioAtAnyScaleCountsAsBuiltIn) {
    EXPECT_TRUE(AreBuiltInItemColumnWidths({55, 55, 175}));
    EXPECT_TRUE(AreBuiltInItemColumnWidths({69, 69, 219})) << "scaled by 1.25 and rounded";
    EXPECT_TRUE(AreBuiltInItemColumnWidths({110, 110, 350}));
    EXPECT_FALSE(AreBuiltInItemColumnWidths({110, 90, 200}));
    EXPECT_FALSE(AreBuiltInItemColumnWidths({80, 80, 160}));
    EXPECT_FALSE(AreBuiltInItemColumnWidths({0, 0, 0}));
}

// Ids run 1 to 5 from size()+1, and the read flags are 0, 1, 1, 0, 1. The search starts below the
// current row, so -1 finds row 0, row 0 finds row 3, and row 3 finds nothing.
TEST(NextUnreadRowTest, TheFirstUnreadRowBelowTheCurrentOne) {
    ItemList rows;
    for (const int read : {0, 1, 1, 0, 1})
        rows.Append(static_cast<int>(rows.size()) + 1, "2024-03-01 08:00:00", "t", "a", 0, read);
    EXPECT_EQ(NextUnreadRow(rows, -1), 0);
    EXPECT_EQ(NextUnreadRow(rows, 0), 3);
    EXPECT_EQ(NextUnreadRow(rows, 3), std::nullopt);
}
