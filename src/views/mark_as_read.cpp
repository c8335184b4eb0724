/*
 * Decides which pages the automatic mark-as-read may act on, and applies it. The item read, its
 * flag, the feed's read count and the unread count read back all happen under one transaction.
 */
#include "views/mark_as_read.h"

#include "store/sqlite_database.h"

bool AutoMarkActsOn(MainPage page) {
    return page == MainPage::Feeds || page == MainPage::Search;
}

std::optional<AutoMarkedItem> MarkShownItemAsRead(TSQLiteDatabase& db, int itemId) {
    TransactionGuard transaction(db);
    const TSQLiteTable item = db.Query("SELECT feed_id, read FROM items WHERE item_id=?", {itemId});
    // No row means the item was deleted; a nonzero read means it is already read. Both cases
    // return before any write.
    if (item.RowCount() == 0 || item.IntegerField(1) != 0)
        return std::nullopt;
    AutoMarkedItem marked{itemId, item.IntegerField(0), std::nullopt};
    db.Execute("UPDATE items SET read=1 WHERE item_id=?", {itemId});
    db.Execute("UPDATE feeds SET items_read=items_read+1 WHERE feed_id=?", {marked.feedId});
    const TSQLiteTable feed =
        db.Query("SELECT items_total-items_read FROM feeds WHERE feed_id=?", {marked.feedId});
    // When the feed row is gone, the item is still marked but feedUnread stays empty.
    if (feed.RowCount() != 0)
        marked.feedUnread = feed.IntegerField(0);
    transaction.commit();
    return marked;
}
