/*
 * Checks how window layout parameters are read from and written to the nimbreldbinfo rows, where
 * every value is stored as text. The checks cover the values a new database reads as, the split
 * mode kept for each page, the eight divider positions and the list column widths. They also cover
 * the repair of a missing third folder column, the fallback for unreadable values and the
 * exception for any other missing row. Each fixture test gets its own database file in a fresh
 * temporary directory, prepared by PrepareDatabase before anything is read. The status bar's panel
 * arithmetic is tested on its own.
 */
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "views/layout_parameters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// m_dir is declared before m_db, so members are destroyed in reverse order: the database closes
// before its directory is removed.
class LayoutParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("layout.rdb").toStdString());
        PrepareDatabase(*m_db);
    }
    // Returns the raw stored text, so tests can check the exact written form as well as the parsed
    // value.
    std::string Value(const char* name) { return ReadParameter(*m_db, name); }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(LayoutParametersTest, NewDatabaseReadsAsTheSeedLayout) {
    const LayoutParameters read = ReadLayoutParameters(*m_db);
    // Comparing with a default-constructed LayoutParameters ties the struct's defaults to the rows
    // a new database holds.
    EXPECT_EQ(read, LayoutParameters{});
    // The seed values spelled out, so that a changed default shows up here too.
    EXPECT_EQ(read.columns.feedList, (std::array<int, 3>{150, 50, 50}));
    EXPECT_EQ(read.columns.folderList, (std::array<int, 3>{100, 50, 50}));
    EXPECT_EQ(read.columns.linksList, (std::array<int, 2>{200, 200}));
    EXPECT_EQ(read.columns.newsBinList, (std::array<int, 2>{100, 50}));
    EXPECT_EQ(read.feeds, (PageSplit{false, 200, 150}));
    EXPECT_EQ(read.folders, (PageSplit{false, 200, 150}));
    EXPECT_EQ(read.newsBins, (PageSplit{false, 200, 200}));
    EXPECT_EQ(read.searchLeft, 256);
    EXPECT_EQ(read.searchRight, 128);
}

// Each page keeps its own mode: three columns on Folders leaves Feeds and News bins classical.
TEST_F(LayoutParametersTest, SplitModeIsStoredPerPage) {
    SaveSplitMode(*m_db, MainPage::Folders, true);
    // The mode is stored as the word "three_columns" or "classical", one row per page.
    EXPECT_EQ(Value("FOLDERS_SPLIT"), "three_columns");
    EXPECT_EQ(Value("FEEDS_SPLIT"), "classical");
    LayoutParameters read = ReadLayoutParameters(*m_db);
    EXPECT_TRUE(read.folders.threeColumns);
    EXPECT_FALSE(read.feeds.threeColumns);
    EXPECT_FALSE(read.newsBins.threeColumns);

    SaveSplitMode(*m_db, MainPage::NewsBins, true);
    SaveSplitMode(*m_db, MainPage::Folders, false);
    EXPECT_EQ(Value("FOLDERS_SPLIT"), "classical");
    read = ReadLayoutParameters(*m_db);
    EXPECT_FALSE(read.folders.threeColumns);
    EXPECT_TRUE(read.newsBins.threeColumns);

    // Pages without a split mode write nothing.
    const int before = m_db->Query("SELECT total_changes()").IntegerField(0);
    SaveSplitMode(*m_db, MainPage::Search, true);
    SaveSplitMode(*m_db, MainPage::Links, true);
    EXPECT_EQ(m_db->Query("SELECT total_changes()").IntegerField(0), before);
}

TEST_F(LayoutParametersTest, EachDividerWritesItsOwnParameter) {
    struct Case {
        MainPage page;
        DividerSide side;
        const char* parameter;
    };
    const Case cases[] = {
        {MainPage::Feeds, DividerSide::Left, "FEEDS_LEFT_SPLITTER"},
        {MainPage::Feeds, DividerSide::Right, "FEEDS_RIGHT_SPLITTER"},
        {MainPage::Folders, DividerSide::Left, "FOLDERS_LEFT_SPLITTER"},
        {MainPage::Folders, DividerSide::Right, "FOLDERS_RIGHT_SPLITTER"},
        {MainPage::NewsBins, DividerSide::Left, "NEWSBINS_LEFT_SPLITTER"},
        {MainPage::NewsBins, DividerSide::Right, "NEWSBINS_RIGHT_SPLITTER"},
        {MainPage::Search, DividerSide::Left, "SEARCH_LEFT_SPLITTER"},
        {MainPage::Search, DividerSide::Right, "SEARCH_RIGHT_SPLITTER"},
    };
    // Each divider gets its own value from 301 to 308, so a parameter written to the wrong page or
    // side shows up as a wrong number below.
    int pixels = 301;
    for (const Case& c : cases) {
        SaveDivider(*m_db, c.page, c.side, pixels);
        EXPECT_EQ(Value(c.parameter), std::to_string(pixels)) << c.parameter;
        ++pixels;
    }
    const LayoutParameters read = ReadLayoutParameters(*m_db);
    // A PageSplit reads as {threeColumns, left, right}, so Feeds' left and right dividers come
    // back as 301 and 302.
    EXPECT_EQ(read.feeds, (PageSplit{false, 301, 302}));
    EXPECT_EQ(read.folders, (PageSplit{false, 303, 304}));
    EXPECT_EQ(read.newsBins, (PageSplit{false, 305, 306}));
    EXPECT_EQ(read.searchLeft, 307);
    EXPECT_EQ(read.searchRight, 308);
}

TEST_F(LayoutParametersTest, ColumnWidthsRoundTrip) {
    // The groups are feed, folder, links and news-bin lists, and parameter names count from 1: the
    // 13 lands in FEED_LIST_COLUMN_3 and the 31 in LINKS_COLUMN_1.
    const ListColumnWidths widths{{11, 12, 13}, {21, 22, 23}, {31, 32}, {41, 42}};
    SaveListColumnWidths(*m_db, widths);
    EXPECT_EQ(Value("FEED_LIST_COLUMN_3"), "13");
    EXPECT_EQ(Value("FOLDERS_LIST_COLUMN_3"), "23");
    EXPECT_EQ(Value("LINKS_COLUMN_1"), "31");
    EXPECT_EQ(Value("NEWSBINS_LIST_COLUMN_2"), "42");
    EXPECT_EQ(ReadLayoutParameters(*m_db).columns, widths);
}

// Files from before the third folder-list column lack its row; reading puts it back.
TEST_F(LayoutParametersTest, MissingFolderColumn3IsInsertedWith50) {
    // Column 2 is changed to 77 so the test shows that the row which is present is still read
    // while only the missing one takes its seed.
    m_db->Execute("UPDATE nimbreldbinfo SET value='77' WHERE parameter='FOLDERS_LIST_COLUMN_2'");
    m_db->Execute("DELETE FROM nimbreldbinfo WHERE parameter='FOLDERS_LIST_COLUMN_3'");
    const LayoutParameters read = ReadLayoutParameters(*m_db);
    EXPECT_EQ(read.columns.folderList, (std::array<int, 3>{100, 77, 50}));
    EXPECT_EQ(Value("FOLDERS_LIST_COLUMN_3"), "50");
    // Exactly one row: the repair inserts the row once and does not add a duplicate.
    EXPECT_EQ(
        m_db->Query("SELECT count(*) FROM nimbreldbinfo WHERE parameter='FOLDERS_LIST_COLUMN_3'")
            .IntegerField(0),
        1);
}

TEST_F(LayoutParametersTest, UnreadableValuesFallBackToSeeds) {
    // "wide", the empty text and "12px" all fall back, so a value with a number followed by other
    // text is not accepted in part; the valid 180 beside them is kept.
    m_db->Execute("UPDATE nimbreldbinfo SET value='wide' WHERE parameter='FEEDS_LEFT_SPLITTER'");
    m_db->Execute("UPDATE nimbreldbinfo SET value='' WHERE parameter='LINKS_COLUMN_2'");
    m_db->Execute("UPDATE nimbreldbinfo SET value='12px' WHERE parameter='SEARCH_RIGHT_SPLITTER'");
    m_db->Execute("UPDATE nimbreldbinfo SET value='180' WHERE parameter='FEEDS_RIGHT_SPLITTER'");
    // Only the exact word selects three columns.
    m_db->Execute("UPDATE nimbreldbinfo SET value='Three_Columns' WHERE parameter='FEEDS_SPLIT'");
    const LayoutParameters read = ReadLayoutParameters(*m_db);
    EXPECT_EQ(read.feeds, (PageSplit{false, 200, 180}));
    EXPECT_EQ(read.columns.linksList, (std::array<int, 2>{200, 200}));
    EXPECT_EQ(read.searchRight, 128);
}

TEST_F(LayoutParametersTest, MissingRowOtherThanFolderColumn3Throws) {
    // Any other missing row surfaces as ESQLiteException rather than a seed value.
    m_db->Execute("DELETE FROM nimbreldbinfo WHERE parameter='NEWSBINS_SPLIT'");
    EXPECT_THROW((void)ReadLayoutParameters(*m_db), ESQLiteException);
}

// The panels take 25, 30, 30 and 15 percent of the bar width less 15; for 415 that is 400, giving
// 100, 120, 120 and 60.
TEST(StatusPanelWidths, QuarterThirtyThirtyFifteenOfWidthLess15RoundedHalfToEven) {
    struct Case {
        int barWidth;
        std::array<int, 4> panels;
    };
    // A bar of 0, narrower than the 15 taken off, still gives zeros rather than negative widths;
    // 1935 leaves 1920, giving 480, 576, 576 and 288.
    const Case cases[] = {
        {415, {100, 120, 120, 60}},
        {15, {0, 0, 0, 0}},
        {0, {0, 0, 0, 0}},
        // 17: 0.5 -> 0, 0.6 -> 1, 0.3 -> 0
        {17, {0, 1, 1, 0}},
        // 21: 1.5 -> 2, 1.8 -> 2, 0.9 -> 1
        {21, {2, 2, 2, 1}},
        // 25: 2.5 -> 2, 3.0, 1.5 -> 2
        {25, {2, 3, 3, 2}},
        // 45: 7.5 -> 8, 9.0, 4.5 -> 4
        {45, {8, 9, 9, 4}},
        {1935, {480, 576, 576, 288}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusPanelWidths(c.barWidth), c.panels) << c.barWidth;
}

} // namespace
