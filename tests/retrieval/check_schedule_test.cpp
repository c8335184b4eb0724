/*
 * Checks feed scheduling: IsFeedDue against a fixed clock, and DueFeeds on a freshly prepared
 * database, where every seeded feed is due at once and comes back ordered by title.
 */
#include "retrieval/check_schedule.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// With now fixed at noon, 11:00:00 is exactly 3600 s back and not due, while 10:59:58 is 3602 s
// back and due, so the interval must be strictly exceeded.
TEST(CheckSchedule, DueWhenTheIntervalHasRunOut) {
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0, 0));
    const struct {
        const char* lastChecked;
        int checkEvery;
        bool due;
    } cases[] = {
        {"2026-12-12 10:59:58", 3600, true},  // an hour and two seconds ago
        {"2026-12-12 11:01:00", 3600, false}, // 59 minutes ago
        {"2026-12-12 11:00:00", 3600, false}, // exactly the interval: not yet
        {"", 3600, true},                     // never checked
        {"2005-01-01 12:00:00", 600, true},   // a new subscription
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFeedDue(c.lastChecked, c.checkEvery, now), c.due) << c.lastChecked;
}

TEST(CheckSchedule, EverySeedFeedIsDueAtTheFirstPassInTitleOrder) {
    QTemporaryDir dir;
    TSQLiteDatabase db(dir.filePath("s.rdb").toStdString());
    PrepareDatabase(db);
    const std::vector<int> due = DueFeeds(db, QDateTime::currentDateTime());
    ASSERT_EQ(due.size(), 15u);
    std::string previous;
    for (const int feedId : due) {
        const std::string title =
            db.Query("SELECT title FROM feeds WHERE feed_id=?", {feedId}).TextField(0);
        // std::string compares bytewise, so the titles must be non-decreasing in byte order.
        EXPECT_LE(previous, title);
        previous = title;
    }
}

} // namespace
