#include "store/background_checkpoint.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Commits on the main connection never copy the log into the file themselves while the
// checkpoint thread lives; the thread does, and the automatic checkpoints come back after it.
TEST(BackgroundCheckpoint, CopiesTheLogIntoTheFileAwayFromTheCommits) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("c.rdb").toStdString();
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    db.Execute("CREATE TABLE filler (data BLOB)");
    const auto fileSize = [&] {
        return std::filesystem::file_size(path);
    };
    const auto before = fileSize();
    {
        BackgroundCheckpoint checkpoint(db);
        ASSERT_TRUE(checkpoint.Active());
        EXPECT_EQ(db.Query("PRAGMA wal_autocheckpoint").IntegerField(0), 0); // none on commit
        // About 1500 pages of 4 KiB, one commit each 100: past the threshold, so the log is
        // copied; the file grows only through the checkpoint thread.
        for (int i = 0; i < 15; ++i)
            db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < 100) INSERT INTO filler SELECT randomblob(4000) FROM n");
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (fileSize() < before + 4'000'000 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(fileSize(), before + 4'000'000);
    }
    EXPECT_EQ(db.Query("PRAGMA wal_autocheckpoint").IntegerField(0), 1000);
}

// Commits that go on for a long while without a pause of their own, each writer waiting for
// room first as the workers do: the log starts over once copied instead of growing with
// everything written, and emptying it when the writing has stopped leaves no log at all.
TEST(BackgroundCheckpoint, TheLogStaysBoundedAndIsEmptiedWhenTheWritingStops) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("c.rdb").toStdString();
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    db.Execute("CREATE TABLE filler (data BLOB)");
    const std::string log = path + "-wal";
    BackgroundCheckpoint checkpoint(db);
    ASSERT_TRUE(checkpoint.Active());
    std::uintmax_t largest = 0;
    // About 48 MB in all, 96 KB a commit.
    for (int i = 0; i < 500; ++i) {
        checkpoint.WaitForRoom(250ms);
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                   "i < 24) INSERT INTO filler SELECT randomblob(4000) FROM n");
        largest = std::max(largest, std::filesystem::file_size(log));
    }
    EXPECT_LT(largest, std::uintmax_t{24} << 20);

    checkpoint.TruncateIfWritten();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::filesystem::file_size(log) > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    EXPECT_EQ(db.Query("SELECT count(*) FROM filler").IntegerField(0), 500 * 24);
}

TEST(BackgroundCheckpoint, LeavesAnInMemoryDatabaseAlone) {
    TSQLiteDatabase db(":memory:");
    const BackgroundCheckpoint checkpoint(db);
    EXPECT_FALSE(checkpoint.Active());
}

} // namespace
