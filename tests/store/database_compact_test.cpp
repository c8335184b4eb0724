// Compacting the database file.
#include "store/database_compact.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two thousand rows with 1000-byte descriptions are stored, then every row whose title is 10 or
// more is removed. That is about 1990 rows, near 2 MB, so compaction must free more than a million
// bytes while the ten rows titled 0 to 9 stay.
TEST(DatabaseCompact, FreesTheSpaceOfRemovedRowsAndKeepsTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("c.rdb").toStdString();
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    {
        TransactionGuard transaction(db);
        for (int i = 0; i < 2000; ++i)
            db.Execute("INSERT INTO items (feed_id, title, description) VALUES (1, ?, ?)",
                       {std::to_string(i), std::string(1000, 'x')});
        transaction.commit();
    }
    db.Execute("DELETE FROM items WHERE feed_id=1 AND CAST(title AS INTEGER) >= 10");

    const CompactResult result = CompactDatabaseFile(path);
    EXPECT_GT(result.Freed(), 1'000'000);
    EXPECT_EQ(db.Query("SELECT count(*) FROM items WHERE feed_id=1").IntegerField(0), 10);
    // Right after a compaction nothing is left free, so a second one reports zero.
    EXPECT_EQ(CompactDatabaseFile(path).Freed(), 0) << "nothing more to free";
    EXPECT_THROW((void)CompactDatabaseFile(dir.filePath("missing/x.rdb").toStdString()),
                 ESQLiteException);
}

} // namespace
