/*
 * Builds the feed list and the group selector from the database and keeps the chosen group in the
 * "SELECTED_GROUP" parameter. ReadGroupSelector restores that parameter at start-up and
 * ChooseGroup writes it; both map between selector entries and group ids through the group titles.
 * Rows from the list query and from the single-feed refresh share feedRowAt, which needs each
 * query's first five columns in one fixed order.
 */
#include "views/feed_lists.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"

namespace {

constexpr const char* kSelectedGroup = "SELECTED_GROUP";

// Columns: feed_id, xml_url, title, items_read, items_total.
FeedRow feedRowAt(const TSQLiteTable& table, bool cleanAddress) {
    FeedRow row;
    row.feedId = table.IntegerField(0);
    row.title = CleanForDisplay(DecodeUtf8(table.TextField(2)));
    // A title that cleans to nothing falls back to the feed's address; only the single-feed
    // refresh cleans that address as well.
    if (row.title.isEmpty()) {
        const QString address = DecodeUtf8(table.TextField(1));
        row.title = cleanAddress ? CleanForDisplay(address) : address;
    }
    const int read = table.IntegerField(3);
    row.total = table.IntegerField(4);
    // Not clamped: a read count above the total gives a negative unread count.
    row.unread = row.total - read;
    return row;
}

} // namespace

GroupSelector ReadGroupSelector(TSQLiteDatabase& db) {
    GroupSelector selector;
    selector.entries << translate("LNG_ALL_FEEDS_GROUP");
    for (TSQLiteTable groups = db.Query("SELECT group_title FROM groups ORDER BY group_title");
         !groups.AtEnd(); groups.Next())
        selector.entries << DecodeUtf8(groups.TextField(0));

    const int groupId = ReadIntParameter(db, kSelectedGroup, 0);
    if (groupId == 0)
        return selector;
    const QString title = GroupTitleById(db, groupId);
    // Starts at 1 so the all-feeds entry never matches, and keeps looping so the last equal title
    // wins; no match leaves 0.
    for (int i = 1; i < selector.entries.size(); ++i) {
        if (selector.entries[i] == title)
            selector.selected = i;
    }
    return selector;
}

int GroupIdOfEntry(TSQLiteDatabase& db, int entryIndex, const QString& entryText) {
    // A group titled like the all-feeds entry would otherwise capture that entry, and all
    // feeds could never be shown again.
    if (entryIndex <= 0)
        return 0;
    return GroupIdByTitle(db, entryText.toStdString());
}

int ChooseGroup(TSQLiteDatabase& db, int entryIndex, const QString& entryText) {
    const int groupId = GroupIdOfEntry(db, entryIndex, entryText);
    WriteParameter(db, kSelectedGroup, groupId);
    return groupId;
}

std::vector<FeedRow> ReadFeedList(TSQLiteDatabase& db, int groupId) {
    // For all feeds, the computed items_unread column is 1 when any item is unread, and sorting it
    // in descending order puts those feeds first.
    TSQLiteTable feeds =
        groupId != 0
            ? db.Query("SELECT feed_id, xml_url, title, items_read, items_total FROM feeds WHERE "
                       "group_id=? ORDER BY title",
                       {groupId})
            : db.Query("SELECT feed_id, xml_url, title, items_read, items_total, "
                       "((items_total-items_read)>0) AS items_unread FROM feeds ORDER BY "
                       "items_unread DESC, title");
    std::vector<FeedRow> rows;
    rows.reserve(static_cast<std::size_t>(feeds.RowCount()));
    for (; !feeds.AtEnd(); feeds.Next())
        rows.push_back(feedRowAt(feeds, false));
    return rows;
}

std::optional<FeedRowRefresh> FeedRowById(TSQLiteDatabase& db, int feedId) {
    const TSQLiteTable feed =
        db.Query("SELECT feed_id, xml_url, title, items_read, items_total, items_pos, "
                 "items_sort, items_filter FROM feeds WHERE feed_id=?",
                 {feedId});
    if (feed.RowCount() == 0)
        return std::nullopt;
    // Columns 5 to 7 follow the five columns that feedRowAt reads.
    return FeedRowRefresh{feedRowAt(feed, true), feed.IntegerField(5), feed.IntegerField(6),
                          feed.IntegerField(7)};
}

std::optional<int> NextFeedRowWithUnread(const std::vector<FeedRow>& rows, int current) {
    const int count = static_cast<int>(rows.size());
    for (int step = 1; step <= count; ++step) {
        // A current row of -1 starts the scan at row 0. For example, with 4 rows and current 2,
        // rows 3, 0, 1 and 2 are tried, and row 2 is skipped. An empty list skips the loop.
        const int row = ((current < 0 ? -1 : current) + step) % count;
        if (row != current && rows[static_cast<std::size_t>(row)].unread > 0)
            return row;
    }
    return std::nullopt;
}
