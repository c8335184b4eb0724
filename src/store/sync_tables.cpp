#include "store/sync_tables.h"

#include "store/sqlite_database.h"

#include <string>

namespace {

// A trigger queues only while an account exists and is not applying the server's own state.
constexpr const char* kQueueing = "(SELECT applying FROM sync_account) IS 0";

} // namespace

void EnsureSyncTables(TSQLiteDatabase& db) {
    db.Execute("CREATE TABLE IF NOT EXISTS sync_account (account_id INTEGER PRIMARY KEY "
               "CHECK (account_id=1), api_root TEXT NOT NULL, user_name TEXT NOT NULL, "
               "interval_minutes INTEGER NOT NULL DEFAULT 15, "
               "last_sync INTEGER NOT NULL DEFAULT 0, last_attempt INTEGER NOT NULL DEFAULT 0, "
               "last_error TEXT NOT NULL DEFAULT '', "
               "watermark INTEGER NOT NULL DEFAULT 0, applying INTEGER NOT NULL DEFAULT 0)");
    db.Execute("CREATE TABLE IF NOT EXISTS sync_feeds (feed_id INTEGER PRIMARY KEY, "
               "stream_id TEXT NOT NULL UNIQUE)");
    db.Execute("CREATE TABLE IF NOT EXISTS sync_groups (group_id INTEGER PRIMARY KEY, "
               "label TEXT NOT NULL UNIQUE)");
    db.Execute("CREATE TABLE IF NOT EXISTS sync_items (item_id INTEGER PRIMARY KEY, "
               "server_id INTEGER NOT NULL UNIQUE, crawl_msec INTEGER NOT NULL DEFAULT 0)");
    // AUTOINCREMENT: an id is never given twice, so a sender that cleared up to one id never
    // clears a change queued after it read the queue.
    db.Execute("CREATE TABLE IF NOT EXISTS sync_changes (change_id INTEGER PRIMARY KEY "
               "AUTOINCREMENT, kind INTEGER NOT NULL, item_id INTEGER, "
               "server_id INTEGER NOT NULL DEFAULT 0, stream_id TEXT NOT NULL DEFAULT '', "
               "older_than_usec INTEGER NOT NULL DEFAULT 0, queued_at TEXT NOT NULL DEFAULT "
               "(strftime('%Y-%m-%d %H:%M:%S', 'now')))");
    db.Execute("CREATE INDEX IF NOT EXISTS sync_changes_by_item ON sync_changes (item_id)");

    // One pending change per item and kind of state: a later mark replaces an earlier one not
    // yet sent, so toggling an item a hundred times sends one change, the last.
    db.Execute(std::string("CREATE TRIGGER IF NOT EXISTS sync_queue_read AFTER UPDATE OF read ON "
                           "items WHEN (old.read IS 1) IS NOT (new.read IS 1) AND ") +
               kQueueing +
               " AND EXISTS (SELECT 1 FROM sync_items WHERE item_id=new.item_id) BEGIN "
               "DELETE FROM sync_changes WHERE item_id=new.item_id AND kind IN (1, 2); "
               "INSERT INTO sync_changes (kind, item_id, server_id) SELECT CASE WHEN "
               "new.read IS 1 THEN 1 ELSE 2 END, new.item_id, server_id FROM "
               "sync_items WHERE item_id=new.item_id; END");
    db.Execute(std::string("CREATE TRIGGER IF NOT EXISTS sync_queue_star AFTER UPDATE OF "
                           "item_color ON items WHEN (old.item_color IS ") +
               std::to_string(kStarredItemColor) + ") IS NOT (new.item_color IS " +
               std::to_string(kStarredItemColor) + ") AND " + kQueueing +
               " AND EXISTS (SELECT 1 FROM sync_items WHERE item_id=new.item_id) BEGIN "
               "DELETE FROM sync_changes WHERE item_id=new.item_id AND kind IN (3, 4); "
               "INSERT INTO sync_changes (kind, item_id, server_id) SELECT CASE WHEN "
               "new.item_color IS " +
               std::to_string(kStarredItemColor) +
               " THEN 3 ELSE 4 END, new.item_id, server_id FROM sync_items WHERE "
               "item_id=new.item_id; END");

    db.Execute("CREATE TRIGGER IF NOT EXISTS sync_items_item AFTER DELETE ON items BEGIN "
               "DELETE FROM sync_items WHERE item_id=old.item_id; END");
    db.Execute("CREATE TRIGGER IF NOT EXISTS sync_feeds_feed AFTER DELETE ON feeds BEGIN "
               "DELETE FROM sync_feeds WHERE feed_id=old.feed_id; END");
    db.Execute("CREATE TRIGGER IF NOT EXISTS sync_groups_group AFTER DELETE ON groups BEGIN "
               "DELETE FROM sync_groups WHERE group_id=old.group_id; END");
}

bool HasSyncAccount(TSQLiteDatabase& db) {
    return db.HasTable("sync_account") && db.Query("SELECT 1 FROM sync_account").RowCount() > 0;
}

std::unordered_set<int> SynchronisedFeeds(TSQLiteDatabase& db) {
    std::unordered_set<int> feeds;
    if (!HasSyncAccount(db))
        return feeds;
    db.ForEachRow("SELECT feed_id FROM sync_feeds", {},
                  [&feeds](const TSQLiteRow& row) { feeds.insert(row.IntegerField(0)); });
    return feeds;
}

bool IsSynchronisedFeed(TSQLiteDatabase& db, int feedId) {
    return HasSyncAccount(db) &&
           db.Query("SELECT 1 FROM sync_feeds WHERE feed_id=?", {feedId}).RowCount() > 0;
}

void RunWithoutSyncQueue(TSQLiteDatabase& db, const std::function<void()>& change) {
    const bool account = db.HasTable("sync_account");
    if (account)
        db.Execute("UPDATE sync_account SET applying=1");
    change();
    if (account)
        db.Execute("UPDATE sync_account SET applying=0");
}

bool QueueFeedMarkedRead(TSQLiteDatabase& db, int feedId) {
    if (!IsSynchronisedFeed(db, feedId))
        return false;
    // Without an item from the server there is nothing of its stream to mark. The bound
    // covers the newest item's millisecond and nothing the server took in after it.
    db.Execute("INSERT INTO sync_changes (kind, item_id, stream_id, older_than_usec) SELECT ?, "
               "NULL, f.stream_id, n.newest * 1000 + 999 FROM sync_feeds f, (SELECT "
               "max(s.crawl_msec) AS newest FROM sync_items s JOIN items i ON "
               "i.item_id=s.item_id WHERE i.feed_id=?) n WHERE f.feed_id=? AND n.newest IS NOT "
               "NULL",
               {sync_change::kMarkStreamRead, feedId, feedId});
    return true;
}
