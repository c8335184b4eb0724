/*
 * Stores and reads item enclosures in one table shared by feed items and news-bin copies, told
 * apart by which owner column is set. Reads and copies do nothing while the table is missing, and
 * storing creates it first. Rows keep their order through a position column, with the row id
 * breaking ties, and triggers delete them together with their owner.
 */
#include "store/enclosure_rows.h"

#include "store/sqlite_database.h"

#include <charconv>

namespace {

constexpr const char* kColumns = "url, type, length, duration, thumbnail";

// Anything that is not wholly a decimal integer, including empty text, gives -1, the value for a
// length or duration the document does not state.
std::int64_t Int64Of(std::string_view text) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// ownerColumn is pasted into the SQL as it stands, so callers pass only the two fixed column
// names.
std::vector<EnclosureFields> Read(TSQLiteDatabase& db, const char* ownerColumn,
                                  std::int64_t owner) {
    std::vector<EnclosureFields> list;
    if (!db.HasTable("enclosures"))
        return list;
    db.ForEachRow(std::string("SELECT ") + kColumns + " FROM enclosures WHERE " + ownerColumn +
                      "=? ORDER BY position, enclosure_id",
                  {static_cast<long long>(owner)}, [&list](const TSQLiteRow& row) {
                      list.push_back({.url = std::string(row.TextView(0)),
                                      .type = std::string(row.TextView(1)),
                                      .length = Int64Of(row.TextView(2)),
                                      .durationSeconds = Int64Of(row.TextView(3)),
                                      .thumbnail = row.IntegerField(4) != 0});
                  });
    return list;
}

} // namespace

void EnsureEnclosureTable(TSQLiteDatabase& db) {
    // Exactly one of item_id and newsbinitem_id is set: a feed item's own row, or a bin
    // copy's, which must outlive the item.
    db.Execute("CREATE TABLE IF NOT EXISTS enclosures (enclosure_id INTEGER PRIMARY KEY, "
               "item_id INTEGER, newsbinitem_id INTEGER, position INTEGER NOT NULL DEFAULT 0, "
               "url TEXT NOT NULL, type TEXT NOT NULL DEFAULT '', "
               "length INTEGER NOT NULL DEFAULT -1, duration INTEGER NOT NULL DEFAULT -1, "
               "thumbnail INTEGER NOT NULL DEFAULT 0)");
    // Partial indexes leave out rows owned by the other kind, so each index holds only its own
    // rows.
    db.Execute("CREATE INDEX IF NOT EXISTS enclosures_by_item ON enclosures (item_id) "
               "WHERE item_id IS NOT NULL");
    db.Execute("CREATE INDEX IF NOT EXISTS enclosures_by_newsbin_copy ON enclosures "
               "(newsbinitem_id) WHERE newsbinitem_id IS NOT NULL");
    // Deleting an item removes only its own rows; a bin copy's rows are separate rows, so they
    // survive the item.
    db.Execute("CREATE TRIGGER IF NOT EXISTS enclosures_item AFTER DELETE ON items BEGIN "
               "DELETE FROM enclosures WHERE item_id=old.item_id; END");
    db.Execute("CREATE TRIGGER IF NOT EXISTS enclosures_newsbin_copy AFTER DELETE ON "
               "newsbinsitems BEGIN DELETE FROM enclosures WHERE "
               "newsbinitem_id=old.newsbinitem_id; END");
}

void StoreItemEnclosures(TSQLiteDatabase& db, std::int64_t itemId,
                         std::span<const EnclosureFields> enclosures) {
    // With nothing to store, a file without the table is left untouched.
    if (enclosures.empty())
        return;
    EnsureEnclosureTable(db);
    // Positions count from 0 on each call, so the rows read back in the given order.
    int position = 0;
    for (const EnclosureFields& e : enclosures) {
        db.Execute("INSERT INTO enclosures (item_id, position, url, type, length, duration, "
                   "thumbnail) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {static_cast<long long>(itemId), position++, e.url, e.type,
                    static_cast<long long>(e.length), static_cast<long long>(e.durationSeconds),
                    e.thumbnail});
    }
}

std::vector<EnclosureFields> ItemEnclosures(TSQLiteDatabase& db, std::int64_t itemId) {
    return Read(db, "item_id", itemId);
}

std::unordered_set<int> FeedItemsWithEnclosures(TSQLiteDatabase& db, int feedId) {
    std::unordered_set<int> items;
    if (!db.HasTable("enclosures"))
        return items;
    // thumbnail=0 leaves out items whose only enclosures are pictures, and DISTINCT gives one id
    // per item however many files it carries.
    db.ForEachRow("SELECT DISTINCT item_id FROM enclosures WHERE thumbnail=0 AND item_id IN "
                  "(SELECT item_id FROM items WHERE feed_id=?)",
                  {feedId}, [&items](const TSQLiteRow& row) { items.insert(row.IntegerField(0)); });
    return items;
}

std::vector<EnclosureFields> NewsBinCopyEnclosures(TSQLiteDatabase& db,
                                                   std::int64_t newsbinItemId) {
    return Read(db, "newsbinitem_id", newsbinItemId);
}

void CopyEnclosuresToNewsBinCopy(TSQLiteDatabase& db, std::int64_t newsbinItemId,
                                 std::int64_t itemId, std::int64_t fromNewsBinItemId) {
    if (!db.HasTable("enclosures"))
        return;
    // Zero means there is no source copy, so the item's own rows are copied. The rows keep their
    // positions, and the new row ids follow the source order.
    const bool fromCopy = fromNewsBinItemId != 0;
    db.Execute(std::string("INSERT INTO enclosures (newsbinitem_id, position, ") + kColumns +
                   ") SELECT ?, position, " + kColumns + " FROM enclosures WHERE " +
                   (fromCopy ? "newsbinitem_id" : "item_id") + "=? ORDER BY position, enclosure_id",
               {static_cast<long long>(newsbinItemId),
                static_cast<long long>(fromCopy ? fromNewsBinItemId : itemId)});
}
