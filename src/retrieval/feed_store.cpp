#include "retrieval/feed_store.h"

#include "store/sqlite_database.h"

void UpdateChannel(TSQLiteDatabase& db, int feedId, const ChannelFields& channel) {
    if (!channel.title.empty()) {
        db.Execute("UPDATE feeds SET title=?,description=?,link=?,language=?,copyright=?,"
                   "category=?,generator=?,docs=?,managingEditor=?,webMaster=?  WHERE feed_id=?",
                   {channel.title, channel.description, channel.link, channel.language,
                    channel.copyright, channel.category, channel.generator, channel.docs,
                    channel.managingEditor, channel.webMaster, feedId});
    } else {
        db.Execute("UPDATE feeds SET description=?,link=?,language=?,copyright=?,category=?,"
                   "generator=?,docs=?,managingEditor=?,webMaster=?  WHERE feed_id=?",
                   {channel.description, channel.link, channel.language, channel.copyright,
                    channel.category, channel.generator, channel.docs, channel.managingEditor,
                    channel.webMaster, feedId});
    }
}

void BuildComparisonTable(TSQLiteDatabase& db, int feedId) {
    // A table left behind by a run that ended mid-document would make the CREATE fail forever.
    db.Execute("DROP TABLE IF EXISTS temp.temporary_items");
    db.Execute("CREATE TEMPORARY TABLE temporary_items (  item_id INTEGER PRIMARY KEY,  feed_id "
               "INTEGER,  timestamp TEXT,  title TEXT,  description TEXT  )");
    // Copied byte for byte in one statement: a stored text that is not valid UTF-8 must still
    // compare equal to itself, or its item would be stored again at every check.
    db.Execute("INSERT INTO temporary_items (item_id, feed_id, timestamp, title, description) "
               "SELECT item_id, feed_id, timestamp, title, description FROM items "
               "WHERE feed_id=? ORDER BY item_id DESC LIMIT 512",
               {feedId});
}

void DropComparisonTable(TSQLiteDatabase& db) {
    db.Execute("DROP TABLE temporary_items");
}

namespace {

bool IsDuplicate(TSQLiteDatabase& db, const ItemFields& item) {
    const TSQLiteTable count =
        item.timestamp.empty()
            ? db.Query("SELECT count(item_id) AS ic FROM temporary_items WHERE title=? AND "
                       "description=?",
                       {item.title, item.description})
            : db.Query("SELECT count(item_id) AS ic FROM temporary_items WHERE timestamp=?  AND "
                       "title=? AND description=?",
                       {item.timestamp, item.title, item.description});
    return count.IntegerField(0) > 0;
}

} // namespace

int InsertNewItems(TSQLiteDatabase& db, const ItemInsertContext& context,
                   std::span<const ItemFields> items) {
    int stored = 0;
    TransactionGuard transaction(db);
    for (const ItemFields& item : items) {
        if (IsDuplicate(db, item))
            continue;
        const std::string& timestamp = item.timestamp.empty() ? context.now : item.timestamp;
        db.Execute("INSERT INTO items (feed_id, timestamp, title, link, description, author, "
                   "category, comments, source_text, source_url, item_color, read) VALUES (?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                   {context.feedId, timestamp, item.title, item.link, item.description, item.author,
                    item.category, item.comments, item.sourceText, item.sourceUrl});
        const std::int64_t itemId = db.LastInsertId();
        db.Execute("INSERT INTO foldersaddqueue (item_id) VALUES (?)", {itemId});
        if (context.downloadPage && !item.link.empty())
            db.Execute("INSERT INTO downloadpagequeue (item_id, page_url) VALUES (?, ?)",
                       {itemId, item.link});
        ++stored;
    }
    if (stored > 0)
        db.Execute("UPDATE feeds SET items_total=items_total+? WHERE feed_id=?",
                   {stored, context.feedId});
    transaction.commit();
    return stored;
}

void SetLastChecked(TSQLiteDatabase& db, int feedId, const std::string& timestamp) {
    db.Execute("UPDATE feeds SET last_checked=? WHERE feed_id=?", {timestamp, feedId});
}
