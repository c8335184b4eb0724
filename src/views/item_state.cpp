/*
 * Carries out the reader's item-list changes (read state, colour mark, deletion, a folder copy's
 * countdown) over the three kinds of item rows. `TablesOf` picks the table and column names, so
 * one SQL shape serves feeds, folders and news bins. Each change runs in one `TransactionGuard`
 * and passes its keys as a single bound JSON array. Every change except the colour mark then moves
 * the container's `items_total` or `items_read` by what the database reports was changed. It
 * rereads the stored counts before the commit, so the caller sees the counts the rows ended with.
 */
#include "views/item_state.h"

#include "retrieval/feed_retention.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"

namespace {

struct Tables {
    const char* items;     // the item rows
    const char* key;       // their key
    const char* container; // the table that counts them
    const char* owner;     // the container key, in both tables
};

// The return after the switch covers a value outside the three enumerators, which is then treated
// as a feed.
Tables TablesOf(ItemSource source) {
    switch (source) {
    case ItemSource::Feed:
        return {"items", "item_id", "feeds", "feed_id"};
    case ItemSource::Folder:
        return {"foldersitems", "folderitem_id", "folders", "folder_id"};
    case ItemSource::NewsBin:
        return {"newsbinsitems", "newsbinitem_id", "newsbins", "newsbin_id"};
    }
    return {"items", "item_id", "feeds", "feed_id"};
}

// Only fixed table and column names are spliced into SQL text this way; every value goes in as a
// bound parameter.
std::string Text(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts)
        text += part;
    return text;
}

// Nothing when the container row is gone, so callers can tell a deleted container from one whose
// counts are zero.
std::optional<ContainerCounts> ReadCounts(TSQLiteDatabase& db, const Tables& tables,
                                          int containerId) {
    const TSQLiteTable row = db.Query(Text({"SELECT items_total, items_read FROM ",
                                            tables.container, " WHERE ", tables.owner, "=?"}),
                                      {containerId});
    if (row.RowCount() == 0)
        return std::nullopt;
    return ContainerCounts{row.IntegerField(0), row.IntegerField(1)};
}

/// "key IN (…)" over the JSON array bound as the statement's next parameter.
std::string KeyInList(const Tables& tables) {
    // `json_each` expands the array into rows, so any number of keys costs one statement and one
    // bound value.
    return Text({tables.key, " IN (SELECT value FROM json_each(?))"});
}

} // namespace

ItemStateChange SetItemsRead(TSQLiteDatabase& db, ItemSource source, int containerId,
                             std::span<const int> keys, bool read) {
    const Tables tables = TablesOf(source);
    ItemStateChange change;
    TransactionGuard transaction(db);
    // Decided by the stored state, which is what the container counts.
    db.Execute(Text({"UPDATE ", tables.items, " SET read=? WHERE ", tables.owner,
                     "=? AND read=? AND ", KeyInList(tables)}),
               {read ? 1 : 0, containerId, read ? 0 : 1, JsonIdArray(keys)});
    change.changed = db.Changes();
    // Example: marking five keys read where two were already read changes three rows, so
    // `items_read` rises by 3. With nothing changed, the container is not written.
    if (change.changed != 0)
        db.Execute(Text({"UPDATE ", tables.container, " SET items_read=items_read+? WHERE ",
                         tables.owner, "=?"}),
                   {read ? change.changed : -change.changed, containerId});
    change.counts = ReadCounts(db, tables, containerId);
    transaction.commit();
    return change;
}

ItemStateChange MarkFeedAsRead(TSQLiteDatabase& db, int feedId) {
    ItemStateChange change;
    TransactionGuard transaction(db);
    // A lambda so the same update can run inside `RunWithoutSyncQueue` or directly. It writes
    // `changed` through its reference capture.
    const auto markRows = [&] {
        // Rows already read are left as they are: the same result without rewriting them.
        db.Execute("UPDATE items SET read=1 WHERE feed_id=? AND read IS NOT 1", {feedId});
        change.changed = db.Changes();
    };
    // A synchronised feed tells its server in one change, not one per item.
    if (QueueFeedMarkedRead(db, feedId))
        RunWithoutSyncQueue(db, markRows);
    else
        markRows();
    // Set outright rather than adjusted by `changed`: once every row of the feed is read, the read
    // count equals the total whatever it was before.
    db.Execute("UPDATE feeds SET items_read=items_total WHERE feed_id=?", {feedId});
    change.counts = ReadCounts(db, TablesOf(ItemSource::Feed), feedId);
    transaction.commit();
    return change;
}

// Rows are chosen by key alone, with no container condition, and no counts are touched, since
// colour is not counted.
int SetItemsColor(TSQLiteDatabase& db, ItemSource source, std::span<const int> keys, int color) {
    const Tables tables = TablesOf(source);
    TransactionGuard transaction(db);
    db.Execute(Text({"UPDATE ", tables.items, " SET item_color=? WHERE ", KeyInList(tables)}),
               {color, JsonIdArray(keys)});
    const int changed = db.Changes();
    transaction.commit();
    return changed;
}

ItemStateChange DeleteItems(TSQLiteDatabase& db, ItemSource source, int containerId,
                            std::span<const int> keys) {
    const Tables tables = TablesOf(source);
    const std::string json = JsonIdArray(keys);
    ItemStateChange change;
    TransactionGuard transaction(db);
    // Counted before the delete, while the rows still exist. `sum` over no rows is NULL, hence the
    // `coalesce`. Example: four matching keys with one read lowers `items_total` by 4 and
    // `items_read` by 1.
    const TSQLiteTable counted =
        db.Query(Text({"SELECT count(*), coalesce(sum(read=1), 0) FROM ", tables.items, " WHERE ",
                       tables.owner, "=? AND ", KeyInList(tables)}),
                 {containerId, json});
    const int total = counted.IntegerField(0);
    const int read = counted.IntegerField(1);
    // A deleted feed item stays deleted: the next check would otherwise find it in the document
    // and store it again as a new unread item. Folder and bin copies are the user's own.
    if (source == ItemSource::Feed)
        RememberRemovedItems(db, containerId,
                             RemovedItemKeysOf(db,
                                               Text({tables.owner, "=? AND ", KeyInList(tables)}),
                                               {containerId, json}));
    db.Execute(
        Text({"DELETE FROM ", tables.items, " WHERE ", tables.owner, "=? AND ", KeyInList(tables)}),
        {containerId, json});
    change.changed = db.Changes();
    // Zero matching rows means no container write.
    if (total != 0)
        db.Execute(Text({"UPDATE ", tables.container,
                         " SET items_total=items_total-?, items_read=items_read-? WHERE ",
                         tables.owner, "=?"}),
                   {total, read, containerId});
    change.counts = ReadCounts(db, tables, containerId);
    transaction.commit();
    return change;
}

std::optional<AutoMarkedFolderItem> MarkShownFolderItemAsRead(TSQLiteDatabase& db,
                                                              int folderItemId) {
    TransactionGuard transaction(db);
    const TSQLiteTable copy =
        db.Query("SELECT folder_id, read FROM foldersitems WHERE folderitem_id=?", {folderItemId});
    // A missing copy, or one whose stored `read` is not 0, returns before any write.
    if (copy.RowCount() == 0 || copy.IntegerField(1) != 0)
        return std::nullopt;
    AutoMarkedFolderItem marked{folderItemId, copy.IntegerField(0), std::nullopt};
    db.Execute("UPDATE foldersitems SET read=1 WHERE folderitem_id=?", {folderItemId});
    // Plus one, matching the single row just marked.
    db.Execute("UPDATE folders SET items_read=items_read+1 WHERE folder_id=?", {marked.folderId});
    // `folderUnread` stays empty when the folder row no longer exists.
    if (const auto counts = ReadCounts(db, TablesOf(ItemSource::Folder), marked.folderId))
        marked.folderUnread = counts->Unread();
    transaction.commit();
    return marked;
}
