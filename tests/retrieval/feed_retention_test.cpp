// What a check keeps of a feed's items.
#include "retrieval/feed_retention.h"
#include "retrieval/feed_store.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

using ::testing::ElementsAreArray;

namespace {

const QDateTime kNow(QDate(2026, 12, 12), QTime(12, 0));

class RetentionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("r.rdb").toStdString());
        PrepareDatabase(*m_db);
        m_db->Execute("INSERT INTO feeds (feed_id, group_id, xml_url, items_total, items_read, "
                      "keep_all, keep_last_days, keep_last_messages) VALUES (?, 0, 'u', 0, 0, "
                      "1, 0, 0)",
                      {kFeed});
    }
    /// Items dated one day apart, day 1 the oldest; all read unless listed.
    std::vector<int> AddItems(int count, const std::set<int>& unread = {},
                              const std::set<int>& coloured = {}) {
        std::vector<int> ids;
        for (int day = 1; day <= count; ++day) {
            m_db->Execute(
                "INSERT INTO items (feed_id, timestamp, title, description, item_color, read) "
                "VALUES (?, ?, ?, 'd', ?, ?)",
                {kFeed, FormatDay(day), "Item " + std::to_string(day),
                 coloured.contains(day) ? 0x0000FF : 0, unread.contains(day) ? 0 : 1});
            ids.push_back(static_cast<int>(m_db->LastInsertId()));
        }
        m_db->Execute("UPDATE feeds SET items_total=?, items_read=? WHERE feed_id=?",
                      {count, count - static_cast<int>(unread.size()), kFeed});
        return ids;
    }
    static std::string FormatDay(int day) {
        return kNow.addDays(day - 30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    }
    void Keep(bool all, int days, int messages) {
        m_db->Execute("UPDATE feeds SET keep_all=?, keep_last_days=?, keep_last_messages=? WHERE "
                      "feed_id=?",
                      {all, days, messages, kFeed});
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        TSQLiteTable rows =
            m_db->Query("SELECT title FROM items WHERE feed_id=? ORDER BY item_id", {kFeed});
        for (; !rows.AtEnd(); rows.Next())
            titles.push_back(rows.TextField(0));
        return titles;
    }
    void ExpectCountersMatchRows() {
        const TSQLiteTable feed =
            m_db->Query("SELECT items_total, items_read FROM feeds WHERE feed_id=?", {kFeed});
        EXPECT_EQ(
            feed.IntegerField(0),
            m_db->Query("SELECT count(*) FROM items WHERE feed_id=?", {kFeed}).IntegerField(0));
        EXPECT_EQ(feed.IntegerField(1),
                  m_db->Query("SELECT count(*) FROM items WHERE feed_id=? AND read=1", {kFeed})
                      .IntegerField(0));
    }

    static constexpr int kFeed = 700;
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(RetentionTest, LastMessagesKeepsTheNewestPlusUnreadAndColouredOnes) {
    AddItems(20, {2, 19}, {4});
    Keep(false, 0, 5);
    EXPECT_EQ(ApplyRetention(*m_db, kFeed, kNow), 13);
    EXPECT_THAT(Titles(), ElementsAreArray({"Item 2", "Item 4", "Item 16", "Item 17", "Item 18",
                                            "Item 19", "Item 20"}));
    ExpectCountersMatchRows();
    EXPECT_EQ(ApplyRetention(*m_db, kFeed, kNow), 0) << "nothing more to remove";
}

TEST_F(RetentionTest, LastDaysRemovesOlderReadItems) {
    AddItems(30, {1});
    Keep(false, 7, 0);
    ApplyRetention(*m_db, kFeed, kNow);
    // Day 30 is today; days 23 to 30 are within the week, day 1 is unread.
    EXPECT_EQ(Titles().size(), 9u);
    EXPECT_EQ(Titles().front(), "Item 1");
    EXPECT_EQ(Titles()[1], "Item 23");
    ExpectCountersMatchRows();
}

TEST_F(RetentionTest, KeepAllAndUnsetColumnsRemoveNothing) {
    AddItems(10);
    for (const auto& [all, days, messages] : {std::tuple{true, 1, 1}, std::tuple{false, 0, 0}}) {
        Keep(all, days, messages);
        EXPECT_EQ(ApplyRetention(*m_db, kFeed, kNow), 0);
    }
    m_db->Execute("UPDATE feeds SET keep_all=NULL, keep_last_messages=1 WHERE feed_id=?", {kFeed});
    EXPECT_EQ(ApplyRetention(*m_db, kFeed, kNow), 0);
    EXPECT_EQ(Titles().size(), 10u);
    EXPECT_EQ(ApplyRetention(*m_db, 999, kNow), 0) << "no such feed";
}

TEST_F(RetentionTest, ARemovedItemIsNotStoredAgainFromTheSameDocument) {
    AddItems(3);
    Keep(false, 0, 1);
    ASSERT_EQ(ApplyRetention(*m_db, kFeed, kNow), 2);

    // The document still lists the three items, one of them without a date.
    std::vector<ItemFields> document(3);
    for (int day = 1; day <= 3; ++day) {
        document[day - 1].title = "Item " + std::to_string(day);
        document[day - 1].description = "d";
        document[day - 1].timestamp = FormatDay(day);
    }
    document[0].timestamp.clear();
    ItemFields fresh;
    fresh.title = "Item 4";
    fresh.description = "d";
    document.push_back(fresh);

    ComparisonSet compared(kFeed, document.size());
    EXPECT_EQ(InsertNewItems(*m_db, {kFeed, false, "2026-12-12 12:00:00"}, compared, document), 1);
    EXPECT_THAT(Titles(), ElementsAreArray({"Item 3", "Item 4"}));
}

} // namespace
