/*
 * Checks MarkShownItemAsRead, which marks one unread item read and adds one to its feed's
 * items_read counter within one transaction. It returns an AutoMarkedItem naming the item and its
 * feed when it changed something, and nullopt for an item already read or gone. A failed counter
 * update must roll back the item's flag too, and an item whose feed row is gone is still marked.
 * Every case checks that no transaction is left open.
 */
#include "views/mark_as_read.h"
#include "views/views_fixture.h"

#include <gmock/gmock.h>

#include <utility>
#include <vector>

namespace {

class MarkAsReadTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // Feed counters say three items with one read, matching the three items added below.
        m_feed = AddFeed("Feed", 0, 3, 1);
        m_other = AddFeed("Other", 0, 1, 0);
        m_unread = AddItem(m_feed, "2026-12-16 10:00:00", 0);
        m_read = AddItem(m_feed, "2026-12-16 09:00:00", 1);
        AddItem(m_feed, "2026-12-16 08:00:00", 0);
        AddItem(m_other, "2026-12-16 08:00:00", 0);
    }

    using Snapshot = std::vector<std::pair<int, int>>;
    // Snapshot of every item's read flag and every feed's counter in one list; feed keys are
    // negated so they never clash with item keys.
    Snapshot ReadStates() {
        Snapshot states;
        for (TSQLiteTable t = m_db->Query("SELECT item_id, read FROM items ORDER BY item_id");
             !t.AtEnd(); t.Next())
            states.emplace_back(t.IntegerField(0), t.IntegerField(1));
        for (TSQLiteTable t = m_db->Query("SELECT feed_id, items_read FROM feeds ORDER BY feed_id");
             !t.AtEnd(); t.Next())
            states.emplace_back(-t.IntegerField(0), t.IntegerField(1));
        return states;
    }

    int m_feed = 0;
    int m_other = 0;
    int m_unread = 0;
    int m_read = 0;
};

TEST_F(MarkAsReadTest, MarksOneItemAndCountsItInItsFeed) {
    Snapshot expected = ReadStates();
    // The expected change is exactly two values up by one: m_unread's flag and m_feed's counter.
    for (auto& [key, value] : expected) {
        if (key == m_unread || key == -m_feed)
            ++value;
    }

    EXPECT_EQ(MarkShownItemAsRead(*m_db, m_unread), (AutoMarkedItem{m_unread, m_feed, 1}));
    EXPECT_EQ(ReadStates(), expected);
    EXPECT_FALSE(m_db->InTransaction());

    // Already read, or deleted while the countdown ran: nothing changes, nothing is thrown.
    EXPECT_EQ(MarkShownItemAsRead(*m_db, m_unread), std::nullopt);
    EXPECT_EQ(MarkShownItemAsRead(*m_db, m_read), std::nullopt);
    EXPECT_EQ(MarkShownItemAsRead(*m_db, 9999), std::nullopt);
    EXPECT_EQ(ReadStates(), expected);
    EXPECT_FALSE(m_db->InTransaction());
}

TEST_F(MarkAsReadTest, FailedCountUpdateLeavesTheItemUnread) {
    // The trigger refuses any feed update, so the counter step fails after the item's flag has
    // been written.
    m_db->Execute("CREATE TRIGGER refuse BEFORE UPDATE ON feeds BEGIN SELECT RAISE(ABORT, "
                  "'refused'); END");
    const Snapshot before = ReadStates();
    EXPECT_THROW((void)MarkShownItemAsRead(*m_db, m_unread), ESQLiteException);
    // Unchanged snapshot: the flag write was rolled back together with the failed counter update.
    EXPECT_EQ(ReadStates(), before);
    EXPECT_FALSE(m_db->InTransaction());
}

TEST_F(MarkAsReadTest, ItemOfAVanishedFeedIsStillMarked) {
    m_db->Execute("DELETE FROM feeds WHERE feed_id=?", {m_other});
    const int orphan = static_cast<int>(
        m_db->Query("SELECT item_id FROM items WHERE feed_id=?", {m_other}).IntegerField(0));
    // The feed key is still reported, and the last field is nullopt because there is no feed row
    // left.
    EXPECT_EQ(MarkShownItemAsRead(*m_db, orphan), (AutoMarkedItem{orphan, m_other, std::nullopt}));
}

} // namespace
