// Built-in pixel sizes are scaled for the fonts in use when they are first written, and only
// then.
#include "core/size_scale.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string Parameter(TSQLiteDatabase& db, const char* name) {
    return ReadParameter(db, name);
}

/// A database file in a folder of its own, gone with the test.
struct TempDatabase {
    QTemporaryDir dir;
    TSQLiteDatabase db{dir.filePath("sizes.rdb").toStdString()};
};

} // namespace

TEST(DefaultSizes, ScaleRoundsAndIsBounded) {
    const SizeScale scale{1.25, 1.5};
    EXPECT_EQ(scale.Width(55), 69); // 68.75
    EXPECT_EQ(scale.Height(150), 225);
    const SizeScale small = SizeScale::Bounded(0.8, std::nan(""));
    EXPECT_EQ(small.Width(55), 55);
    EXPECT_EQ(small.Height(150), 150);
    EXPECT_EQ(SizeScale::Bounded(9.0, 2.0).Width(10), 40);
}

TEST(DefaultSizes, CreationAndUpgradeScaleWhatTheyWriteAndNothingElse) {
    TempDatabase temp;
    TSQLiteDatabase& db = temp.db;
    const SizeScale scale{1.5, 2.0};
    PrepareDatabase(db, scale);
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"FEED_LIST_COLUMN_1", "225"},
        {"FEEDS_LEFT_SPLITTER", "300"},
        {"FEEDS_RIGHT_SPLITTER", "300"},
        {"SEARCH_RIGHT_SPLITTER", "256"},
        {"LINKS_COLUMN_2", "300"},
        {"NEWSBINS_RIGHT_SPLITTER", "400"},
        {"FOLDERS_LIST_COLUMN_3", "75"},
        {"FEEDS_SPLIT", "classical"},
        {"DB_VERSION", "3"},
        {"SELECTED_GROUP", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parameter(db, c.name), c.value) << c.name;
    const TSQLiteTable seed = db.Query(
        "SELECT column_1_width, column_2_width, column_3_width FROM feeds ORDER BY feed_id");
    EXPECT_EQ(seed.IntegerField(0), 225);
    EXPECT_EQ(seed.IntegerField(1), 83); // 82.5 rounds away from zero
    EXPECT_EQ(seed.IntegerField(2), 375);

    // What is stored is the user's: a later start with other fonts leaves it alone, and a
    // parameter that an older file lacks is written at the scale of that start.
    WriteParameter(db, "FEEDS_LEFT_SPLITTER", 123);
    db.Execute("DELETE FROM nimbreldbinfo WHERE parameter='FOLDERS_LIST_COLUMN_3'");
    PrepareDatabase(db, SizeScale{3.0, 3.0});
    EXPECT_EQ(Parameter(db, "FEEDS_LEFT_SPLITTER"), "123");
    EXPECT_EQ(Parameter(db, "FEED_LIST_COLUMN_1"), "225");
    EXPECT_EQ(Parameter(db, "FOLDERS_LIST_COLUMN_3"), "150");
}

TEST(DefaultSizes, ANewFeedsItemColumnsFollowItsScale) {
    TempDatabase temp;
    TSQLiteDatabase& db = temp.db;
    PrepareDatabase(db);
    NewFeed plain;
    plain.xmlUrl = "http://a.example/rss";
    NewFeed scaled;
    scaled.xmlUrl = "http://b.example/rss";
    scaled.columnScale = {2.0, 2.0};
    const std::string query =
        "SELECT column_1_width, column_2_width, column_3_width FROM feeds WHERE feed_id=?";
    const TSQLiteTable a = db.Query(query, {*AddFeed(db, plain)});
    EXPECT_EQ(a.IntegerField(0), 55);
    EXPECT_EQ(a.IntegerField(2), 175);
    const TSQLiteTable b = db.Query(query, {*AddFeed(db, scaled)});
    EXPECT_EQ(b.IntegerField(0), 110);
    EXPECT_EQ(b.IntegerField(1), 110);
    EXPECT_EQ(b.IntegerField(2), 350);
}
