/*
 * Removes a feed's read, uncoloured items beyond its day or count limits, and remembers them so
 * later checks do not store them again. ApplyRetention reads the feed's choice through
 * ReadRetention and builds one SQL condition with its bound values. RemovedItemKeysOf collects the
 * duplicate-rule keys of the rows that condition selects. Then, in one transaction,
 * RememberRemovedItems records those keys, the same condition deletes the rows, and the feed's
 * counters are recounted. Because the key query and the delete share one condition string and one
 * value list, the remembered keys describe the rows the delete targets.
 */
#include "retrieval/feed_retention.h"

#include "core/date_helpers.h"
#include "retrieval/feed_store.h"
#include "store/sqlite_database.h"

namespace {

/// Remembered keys per feed: more than any document holds, so what a document still lists is
/// never forgotten while it lists it.
constexpr int kRemembered = 4096;

/// Read and carrying no colour: the only items retention may remove.
constexpr const char* kRemovable = "read=1 AND coalesce(item_color,0)=0";

} // namespace

Retention ReadRetention(TSQLiteDatabase& db, int feedId) {
    const TSQLiteTable row = db.Query(
        "SELECT keep_all, keep_last_days, keep_last_messages FROM feeds WHERE feed_id=?", {feedId});
    Retention retention;
    // With no row for the feed, or a NULL keep_all, the defaults are returned: keepAll is true, so
    // nothing is removed.
    if (row.RowCount() == 0 || row.IsNull(0))
        return retention;
    // Only exactly 1 means keep all; 0 or any other value lets the limits apply.
    retention.keepAll = row.IntegerField(0) == 1;
    // NULL limits become 0, which ApplyRetention treats as no limit.
    retention.lastDays = row.IsNull(1) ? 0 : row.IntegerField(1);
    retention.lastMessages = row.IsNull(2) ? 0 : row.IntegerField(2);
    return retention;
}

std::vector<std::string> RemovedItemKeysOf(TSQLiteDatabase& db, const std::string& condition,
                                           const std::vector<SqlValue>& values) {
    std::vector<std::string> keys;
    // The condition is pasted after WHERE, so it must be a whole boolean expression whose ?
    // markers line up with `values` in order.
    db.ForEachRow("SELECT timestamp, title, description FROM items WHERE " + condition, values,
                  [&](const TSQLiteRow& row) {
                      // Each row gives up to two keys: the undated one, plus a dated one when its
                      // timestamp is not NULL. Each key is hashed by RemovedItemKey. A row with a
                      // NULL title or description gives none.
                      for (const std::string& key : DuplicateKeys(row))
                          keys.push_back(RemovedItemKey(key));
                  });
    return keys;
}

void RememberRemovedItems(TSQLiteDatabase& db, int feedId, const std::vector<std::string>& keys) {
    // An empty list returns before the table is created, so the table exists only once something
    // has been remembered.
    if (keys.empty())
        return;
    // Created on demand; ComparisonSet::Refresh checks HasTable before reading it.
    db.Execute("CREATE TABLE IF NOT EXISTS removeditems (feed_id INTEGER, item_key TEXT)");
    db.Execute("CREATE INDEX IF NOT EXISTS removeditems_feed ON removeditems (feed_id)");
    for (const std::string& key : keys)
        db.Execute("INSERT INTO removeditems (feed_id, item_key) VALUES (?, ?)", {feedId, key});
    // Keeps only this feed's newest kRemembered rows by rowid. For example, with 4090 stored and
    // 10 more inserted, the 4 oldest are deleted.
    db.Execute("DELETE FROM removeditems WHERE feed_id=? AND rowid NOT IN (SELECT rowid FROM "
               "removeditems WHERE feed_id=? ORDER BY rowid DESC LIMIT ?)",
               {feedId, feedId, kRemembered});
}

int ApplyRetention(TSQLiteDatabase& db, int feedId, const QDateTime& now) {
    const Retention retention = ReadRetention(db, feedId);
    // When everything is kept, or no limit is above 0, the function returns 0 without touching the
    // items.
    if (retention.keepAll || (retention.lastDays <= 0 && retention.lastMessages <= 0))
        return 0;

    // "AND (0" opens an OR chain with a false seed, so each limit appends " OR ..." the same way.
    // With both limits off it would select nothing, but that case returned above.
    std::string condition = std::string("feed_id=? AND ") + kRemovable + " AND (0";
    std::vector<SqlValue> values{feedId};
    if (retention.lastDays > 0) {
        condition += " OR timestamp<?";
        // For example, lastDays 30 sets the cutoff to now minus 30 days; it is compared as text
        // with the stored timestamps.
        values.emplace_back(FormatTimestamp(now.addDays(-retention.lastDays)));
    }
    if (retention.lastMessages > 0) {
        // The newest lastMessages are counted over all of the feed's items, unread and coloured
        // ones included, with ties on timestamp broken by item_id. So with a limit of 100, the 100
        // newest stay whatever their state, and only read, uncoloured items outside them go.
        condition += " OR item_id NOT IN (SELECT item_id FROM items WHERE feed_id=? ORDER BY "
                     "timestamp DESC, item_id DESC LIMIT ?)";
        values.emplace_back(feedId);
        values.emplace_back(retention.lastMessages);
    }
    condition += ")";

    const std::vector<std::string> keys = RemovedItemKeysOf(db, condition, values);
    // No qualifying row means no transaction and nothing remembered.
    if (keys.empty())
        return 0;

    TransactionGuard transaction(db);
    RememberRemovedItems(db, feedId, keys);
    // Counting before and after the delete, inside the same transaction, gives the number removed.
    const TSQLiteTable before = db.Query("SELECT count(*) FROM items WHERE feed_id=?", {feedId});
    db.Execute("DELETE FROM items WHERE " + condition, values);
    const TSQLiteTable after = db.Query("SELECT count(*) FROM items WHERE feed_id=?", {feedId});
    // Both counters are recounted from the remaining rows rather than adjusted by the number
    // removed.
    db.Execute("UPDATE feeds SET items_total=(SELECT count(*) FROM items WHERE feed_id=?), "
               "items_read=(SELECT count(*) FROM items WHERE feed_id=? AND read=1) WHERE "
               "feed_id=?",
               {feedId, feedId, feedId});
    transaction.commit();
    return before.IntegerField(0) - after.IntegerField(0);
}
