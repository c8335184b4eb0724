/*
 * Manages news bins, which hold full snapshots copied from feed items, folder copies or other bin
 * copies, along with the bins' titles for their dialogs. CopyToNewsBin builds one INSERT ...
 * SELECT for the kind of source and feeds the keys in as a JSON array through json_each, so rows
 * are copied in key order. When an enclosures table exists, it then pairs each new copy with what
 * it came from and copies the enclosures. The bin's counters are raised by the number of copies
 * inside the same immediate transaction.
 */
#include "organise/news_bins.h"

#include "core/text_helpers.h"
#include "store/enclosure_rows.h"
#include "store/sqlite_database.h"

#include <string>

namespace {

/// The columns every copy carries, in the order of the copy statements below.
constexpr const char* kCopyColumns =
    "INSERT INTO newsbinsitems (newsbin_id, item_id, feed_id, feed_title, feed_xml_url, "
    "feed_description, feed_link, timestamp, title, link, description, author, category, "
    "comments, guid, source_text, source_url, enclosure_url, enclosure_length, enclosure_type, "
    "enclosure_content, item_color, read, page_contents) ";

/// One statement per source, reading the keys from the JSON array in the order given, so the
/// copies take their ids in the order of the rows they came from.
std::string CopyStatement(CopySource source) {
    std::string sql = kCopyColumns;
    switch (source) {
    case CopySource::Feed:
        // The LEFT JOIN keeps an item whose feed row is gone, with its feed columns NULL. The
        // inner join on items drops any key that names no item.
        sql += "SELECT ?, i.item_id, i.feed_id, f.title, f.xml_url, f.description, f.link, "
               "i.timestamp, i.title, i.link, i.description, i.author, i.category, i.comments, "
               "i.guid, i.source_text, i.source_url, i.enclosure_url, i.enclosure_length, "
               "i.enclosure_type, i.enclosure_content, i.item_color, 1, i.page_contents "
               "FROM json_each(?) AS k JOIN items AS i ON i.item_id=k.value "
               "LEFT JOIN feeds AS f ON f.feed_id=i.feed_id ORDER BY k.key";
        break;
    case CopySource::Folder:
    case CopySource::NewsBin:
        sql += "SELECT ?, c.item_id, c.feed_id, c.feed_title, c.feed_xml_url, c.feed_description, "
               "c.feed_link, c.timestamp, c.title, c.link, c.description, c.author, c.category, "
               "c.comments, c.guid, c.source_text, c.source_url, c.enclosure_url, "
               "c.enclosure_length, c.enclosure_type, c.enclosure_content, c.item_color, 1, "
               "c.page_contents FROM json_each(?) AS k JOIN ";
        // Folder and bin copies already carry their feed texts, so the two sources differ only in
        // the key column and table.
        sql += source == CopySource::Folder ? "foldersitems AS c ON c.folderitem_id=k.value"
                                            : "newsbinsitems AS c ON c.newsbinitem_id=k.value";
        sql += " ORDER BY k.key";
        break;
    }
    return sql;
}

/// Gives the copies made after `lastIdBefore` the enclosures of what they were copied from.
/// Copies take their ids in the order of the keys that matched, so a bin-to-bin copy pairs
/// each new copy with its source by position.
void CopyEnclosures(TSQLiteDatabase& db, CopySource source, const std::string& keys,
                    std::int64_t lastIdBefore) {
    std::vector<std::pair<std::int64_t, std::int64_t>> copies; // copy id, item id
    // Every copy with an id above lastIdBefore was made by this call, because the immediate
    // transaction keeps other writers out. They come back in insertion order, which follows the
    // key order.
    db.ForEachRow("SELECT newsbinitem_id, item_id FROM newsbinsitems WHERE newsbinitem_id>? "
                  "ORDER BY newsbinitem_id",
                  {static_cast<long long>(lastIdBefore)}, [&copies](const TSQLiteRow& row) {
                      copies.emplace_back(row.IntegerField(0), row.IntegerField(1));
                  });
    std::vector<std::int64_t> sourceCopies;
    if (source == CopySource::NewsBin) {
        // Only bin rows that existed before the insert count as sources. The id filter stops a key
        // that names an id the insert just created from pairing with a new copy.
        db.ForEachRow("SELECT c.newsbinitem_id FROM json_each(?) AS k JOIN newsbinsitems AS c "
                      "ON c.newsbinitem_id=k.value WHERE c.newsbinitem_id<=? ORDER BY k.key",
                      {keys, static_cast<long long>(lastIdBefore)},
                      [&sourceCopies](const TSQLiteRow& row) {
                          sourceCopies.push_back(row.IntegerField(0));
                      });
        if (sourceCopies.size() != copies.size())
            return; // cannot happen inside the copy's transaction; copy nothing rather than wrong
    }
    // Copy i pairs with source i. Feed and folder sources pass 0 as the source copy.
    for (std::size_t i = 0; i < copies.size(); ++i)
        CopyEnclosuresToNewsBinCopy(db, copies[i].first, copies[i].second,
                                    sourceCopies.empty() ? 0 : sourceCopies[i]);
}

} // namespace

bool NewsBinTitleTaken(TSQLiteDatabase& db, const QString& title, int exceptBinId) {
    // count() always yields one row, so IntegerField(0) is read from a row even when no bin
    // matches.
    return db.Query("SELECT count(newsbin_id) AS newsbincount FROM newsbins WHERE title=? AND "
                    "newsbin_id<>?",
                    {title, exceptBinId})
               .IntegerField(0) > 0;
}

int CreateNewsBin(TSQLiteDatabase& db, const NewsBinDraft& draft, const SizeScale& scale) {
    db.Execute("INSERT INTO newsbins (title, description, items_total, items_read, items_pos, "
               "items_sort, items_filter, column_1_width, column_2_width, column_3_width, "
               "column_4_width) VALUES (?, ?, 0, 0, 0, -2, 0, ?, ?, ?, ?)",
               {draft.title, draft.description, scale.Width(50), scale.Width(50), scale.Width(50),
                scale.Width(150)});
    return static_cast<int>(db.LastInsertId());
}

std::optional<NewsBinDraft> ReadNewsBinDraft(TSQLiteDatabase& db, int binId) {
    const TSQLiteTable bin =
        db.Query("SELECT title, description FROM newsbins WHERE newsbin_id=?", {binId});
    if (bin.RowCount() == 0)
        return std::nullopt;
    return NewsBinDraft{DecodeUtf8(bin.TextField(0)), DecodeUtf8(bin.TextField(1))};
}

void SaveNewsBin(TSQLiteDatabase& db, int binId, const NewsBinDraft& draft) {
    db.Execute("UPDATE newsbins SET title=?, description=? WHERE newsbin_id=?",
               {draft.title, draft.description, binId});
}

void DeleteNewsBin(TSQLiteDatabase& db, int binId) {
    TransactionGuard transaction(db);
    db.Execute("DELETE FROM newsbinsitems WHERE newsbin_id=?", {binId});
    db.Execute("DELETE FROM newsbins WHERE newsbin_id=?", {binId});
    transaction.commit();
}

QStringList NewsBinTitles(TSQLiteDatabase& db) {
    QStringList titles;
    TSQLiteTable bins = db.Query("SELECT title FROM newsbins ORDER BY title");
    for (; !bins.AtEnd(); bins.Next())
        titles << DecodeUtf8(bins.TextField(0));
    return titles;
}

std::optional<int> NewsBinIdByTitle(TSQLiteDatabase& db, const QString& title) {
    // If several bins share the title, the first row returned is used.
    const TSQLiteTable bin = db.Query("SELECT newsbin_id FROM newsbins WHERE title=?", {title});
    if (bin.RowCount() == 0)
        return std::nullopt;
    return bin.IntegerField(0);
}

int CopyToNewsBin(TSQLiteDatabase& db, int binId, CopySource source, std::span<const int> keys) {
    // An empty key list returns before any transaction starts, writing nothing.
    if (keys.empty())
        return 0;
    // Immediate: the copies' ids must follow the last one read here.
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    const std::string keyArray = JsonIdArray(keys);
    // Without an enclosures table, both the id read and the enclosure step are skipped.
    const bool withEnclosures = db.HasTable("enclosures");
    const std::int64_t lastIdBefore =
        withEnclosures
            ? db.Query("SELECT ifnull(max(newsbinitem_id), 0) FROM newsbinsitems").IntegerField(0)
            : 0;
    db.Execute(CopyStatement(source), {binId, keyArray});
    // Changes gives the number of rows the INSERT made. A key with no row therefore adds nothing
    // to the counters, while a key given twice is copied and counted twice.
    const int copied = db.Changes();
    if (withEnclosures && copied > 0)
        CopyEnclosures(db, source, keyArray, lastIdBefore);
    // Both counters rise by copied because every copy is inserted with read set to 1.
    db.Execute("UPDATE newsbins SET items_total=items_total+?, items_read=items_read+? WHERE "
               "newsbin_id=?",
               {copied, copied, binId});
    transaction.commit();
    return copied;
}
