// A new folder's and news bin's item-list columns start at the built-in widths, scaled for the
// fonts in use when they are first written.
#include "organise/folder_operations.h"
#include "organise/news_bins.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ContainerSizes, NewFoldersAndNewsBinsScaleTheirColumns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSQLiteDatabase db(dir.filePath("sizes.rdb").toStdString());
    PrepareDatabase(db);
    // Both factors are 2. The checks below expect column 4 to double while column 1 keeps its
    // width of 100.
    const SizeScale doubled{2.0, 2.0};
    // With no scale given, column 4 keeps the built-in width of 100.
    const int plainFolder = CreateFolder(db, FolderDraft{"Plain", "", {}});
    const int scaledFolder = CreateFolder(db, FolderDraft{"Scaled", "", {}}, doubled);
    const std::string folderWidths =
        "SELECT column_1_width, column_4_width FROM folders WHERE folder_id=?";
    EXPECT_EQ(db.Query(folderWidths, {plainFolder}).IntegerField(1), 100);
    EXPECT_EQ(db.Query(folderWidths, {scaledFolder}).IntegerField(0), 100);
    EXPECT_EQ(db.Query(folderWidths, {scaledFolder}).IntegerField(1), 200);

    // A bin's column 4 starts at 150 unscaled, as the news bins test checks, so doubling gives
    // 300; column 1 again stays at 100.
    const int bin = CreateNewsBin(db, NewsBinDraft{"Kept", ""}, doubled);
    const TSQLiteTable binWidths = db.Query(
        "SELECT column_1_width, column_4_width FROM newsbins WHERE newsbin_id=?", {bin});
    EXPECT_EQ(binWidths.IntegerField(0), 100);
    EXPECT_EQ(binWidths.IntegerField(1), 300);
}
