/*
 * Reads the Folders and News bins pages from the database: the two container lists, the copies in
 * a container, a container's header and list settings, and the item page of one copy. Each reader
 * runs one query and decodes text columns with DecodeUtf8; titles, authors and feed titles are
 * also passed through CleanForDisplay. Only news bins keep a sort code and a filter.
 * NewsBinSortClause maps the code onto kBinSortClauses, while NewsBinSortMarkerOf and
 * NewsBinSortCodeAfterClick map it onto kBinSortColumns. ApplyNewsBinColumnClick stores the next
 * code. Both page renderers share RenderCopyPage and differ only in their table and where their
 * media come from.
 */
#include "views/container_lists.h"

#include "core/text_helpers.h"
#include "store/sqlite_database.h"
#include "views/html_pages.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// By the absolute code minus one; ascending first. 1 to 4 as the feed item lists.
constexpr const char* kBinSortClauses[5][2] = {
    {"ORDER BY read, timestamp DESC ", "ORDER BY read DESC, timestamp DESC "},
    {"ORDER BY timestamp ", "ORDER BY timestamp DESC "},
    {"ORDER BY author, timestamp DESC ", "ORDER BY author DESC, timestamp DESC "},
    {"ORDER BY title, timestamp DESC ", "ORDER BY title DESC, timestamp DESC "},
    {"ORDER BY feed_title, timestamp DESC ", "ORDER BY feed_title DESC, timestamp DESC "}};

// The column each code marks, by the absolute code minus one.
constexpr int kBinSortColumns[5] = {CopyIconColumn, CopyDateColumn, CopyAuthorColumn,
                                    CopyTitleColumn, CopyFeedColumn};

// Decodes the stored UTF-8 bytes, then cleans the text for display; used for the text columns a
// copy list shows, never for the timestamp.
QString Cleaned(std::string_view bytes) {
    return CleanForDisplay(DecodeUtf8(bytes));
}

/// `enclosures`: the copy's media files, read once the copy is known to exist.
std::optional<QString>
RenderCopyPage(TSQLiteDatabase& db, const char* sql, int key, const QDateTime& now,
               const std::function<std::vector<EnclosureFields>()>& enclosures, PageMedia* media) {
    // Runs `sql` with `key` as its only parameter; the field numbers read below follow the SELECT
    // lists of the two renderers, so a column added there must keep these positions.
    const TSQLiteTable row = db.Query(sql, {key});
    if (row.RowCount() == 0)
        return std::nullopt;
    ItemPageSource item;
    item.timestamp = row.TextField(0);
    item.title = row.TextField(1);
    item.link = row.TextField(2);
    item.description = row.TextField(3);
    item.author = row.TextField(4);
    item.comments = row.TextField(6);
    item.sourceText = row.TextField(7);
    item.sourceUrl = row.TextField(8);
    item.baseAddress = row.TextField(10);
    // Called only here, after the row was found, so no media query runs for a copy that is gone.
    item.enclosures = enclosures();
    return BuildItemPage(item, std::nullopt, now, QLocale(), media);
}

} // namespace

std::vector<ContainerRow> ReadFolderList(TSQLiteDatabase& db) {
    std::vector<ContainerRow> rows;
    TSQLiteTable table =
        db.Query("SELECT folder_id, title, items_total, items_read FROM folders ORDER BY title");
    // unread is items_total minus items_read and total is items_total; a read count above the
    // total gives a negative unread, which HasUnread still counts as unread.
    for (; !table.AtEnd(); table.Next())
        rows.push_back({table.IntegerField(0), DecodeUtf8(table.TextField(1)),
                        table.IntegerField(2) - table.IntegerField(3), table.IntegerField(2)});
    return rows;
}

std::vector<ContainerRow> ReadNewsBinList(TSQLiteDatabase& db) {
    std::vector<ContainerRow> rows;
    TSQLiteTable table =
        db.Query("SELECT newsbin_id, title, items_total FROM newsbins ORDER BY title");
    // A bin has no read count, so unread is fixed at 0 and each row carries items_total alone.
    for (; !table.AtEnd(); table.Next())
        rows.push_back(
            {table.IntegerField(0), DecodeUtf8(table.TextField(1)), 0, table.IntegerField(2)});
    return rows;
}

std::vector<CopyRow> ReadFolderItems(TSQLiteDatabase& db, int folderId) {
    std::vector<CopyRow> rows;
    db.ForEachRow("SELECT folderitem_id, feed_id, feed_title, timestamp, author, title, "
                  "item_color, read FROM foldersitems WHERE folder_id=? ORDER BY folderitem_id "
                  "DESC",
                  {folderId}, [&rows](const TSQLiteRow& row) {
                      // The field numbers follow this SELECT list; the timestamp is only decoded,
                      // keeping its stored text, while the other text columns are also cleaned.
                      rows.push_back({row.IntegerField(0), row.IntegerField(1),
                                      Cleaned(row.TextView(2)), DecodeUtf8(row.TextView(3)),
                                      Cleaned(row.TextView(4)), Cleaned(row.TextView(5)),
                                      row.IntegerField(6), row.IntegerField(7)});
                  });
    return rows;
}

const char* NewsBinSortClause(int sortCode) {
    // Codes 1 to 5 give index 0 to 4 and the ascending clause; -1 to -5 give the same index and
    // the descending one. For example, -3 gives index 2 and "ORDER BY author DESC, timestamp DESC
    // ". Code 0 gives index -1 and the empty clause.
    const int index = std::abs(sortCode) - 1;
    if (index < 0 || index >= 5)
        return "";
    return kBinSortClauses[index][sortCode > 0 ? 0 : 1];
}

std::optional<SortMarker> NewsBinSortMarkerOf(int sortCode) {
    // An empty clause marks an unknown code, which also guarantees that the index below lies
    // within 0 to 4.
    if (*NewsBinSortClause(sortCode) == '\0')
        return std::nullopt;
    return SortMarker{kBinSortColumns[std::abs(sortCode) - 1],
                      sortCode > 0 ? ItemIcon::SortAscending : ItemIcon::SortDescending};
}

std::optional<int> NewsBinSortCodeAfterClick(int currentCode, int column) {
    // Searches for the code whose column is the clicked one. For example, a click on
    // CopyDateColumn finds code 2: with current 2 the result is -2, with -2 it is 2, and with any
    // other code, 0 included, it is 2. The hidden column has no code, so the loop ends with
    // nothing.
    for (int code = 1; code <= 5; ++code) {
        if (kBinSortColumns[code - 1] == column)
            return std::abs(currentCode) == code ? -currentCode : code;
    }
    return std::nullopt;
}

std::vector<CopyRow> ReadNewsBinItems(TSQLiteDatabase& db, int binId, int filterIndex, int sortCode,
                                      const QDateTime& now) {
    // Built before the SQL so that its text and its parameters can be appended together below.
    const SqlClause filter = ItemFilterClause(filterIndex, now);
    std::string sql = "SELECT newsbinitem_id, feed_title, timestamp, title, author, item_color, "
                      "feed_id FROM newsbinsitems WHERE newsbin_id=? ";
    sql.append(filter.text).append(NewsBinSortClause(sortCode));
    // The bin id comes first to match the placeholder in the WHERE text; the filter's parameters
    // follow in the order of its own placeholders.
    std::vector<SqlValue> params{binId};
    params.insert(params.end(), filter.params.begin(), filter.params.end());
    std::vector<CopyRow> rows;
    db.ForEachRow(sql, params, [&rows](const TSQLiteRow& row) {
        // Field 4 (author) comes before field 3 (title) because CopyRow lists author first; read
        // is fixed at 1.
        rows.push_back({row.IntegerField(0), row.IntegerField(6), Cleaned(row.TextView(1)),
                        DecodeUtf8(row.TextView(2)), Cleaned(row.TextView(4)),
                        Cleaned(row.TextView(3)), row.IntegerField(5), 1});
    });
    return rows;
}

std::optional<ContainerView> ReadFolderView(TSQLiteDatabase& db, int folderId) {
    const TSQLiteTable row = db.Query("SELECT title, description, column_1_width, column_2_width, "
                                      "column_3_width, column_4_width FROM folders WHERE "
                                      "folder_id=?",
                                      {folderId});
    if (row.RowCount() == 0)
        return std::nullopt;
    // Folders store no position, sort or filter, so those fields are 0; only the four widths come
    // from the row.
    return ContainerView{
        DecodeUtf8(row.TextField(0)),
        DecodeUtf8(row.TextField(1)),
        0,
        0,
        0,
        {row.IntegerField(2), row.IntegerField(3), row.IntegerField(4), row.IntegerField(5)}};
}

std::optional<ContainerView> ReadNewsBinView(TSQLiteDatabase& db, int binId) {
    const TSQLiteTable row =
        db.Query("SELECT title, description, items_pos, items_sort, items_filter, column_1_width, "
                 "column_2_width, column_3_width, column_4_width FROM newsbins WHERE newsbin_id=?",
                 {binId});
    if (row.RowCount() == 0)
        return std::nullopt;
    return ContainerView{
        DecodeUtf8(row.TextField(0)),
        DecodeUtf8(row.TextField(1)),
        row.IntegerField(2),
        row.IntegerField(3),
        row.IntegerField(4),
        {row.IntegerField(5), row.IntegerField(6), row.IntegerField(7), row.IntegerField(8)}};
}

void SaveFolderColumnWidths(TSQLiteDatabase& db, int folderId, const CopyColumnWidths& widths) {
    db.Execute("UPDATE folders SET column_1_width=?, column_2_width=?, column_3_width=?, "
               "column_4_width=? WHERE folder_id=?",
               {widths[0], widths[1], widths[2], widths[3], folderId});
}

void SaveNewsBinColumnWidths(TSQLiteDatabase& db, int binId, const CopyColumnWidths& widths) {
    db.Execute("UPDATE newsbins SET column_1_width=?, column_2_width=?, column_3_width=?, "
               "column_4_width=? WHERE newsbin_id=?",
               {widths[0], widths[1], widths[2], widths[3], binId});
}

void SaveNewsBinPosition(TSQLiteDatabase& db, int binId, int binItemId) {
    db.Execute("UPDATE newsbins SET items_pos=? WHERE newsbin_id=?", {binItemId, binId});
}

std::optional<int> ApplyNewsBinColumnClick(TSQLiteDatabase& db, int binId, int column,
                                           const CopyColumnWidths& widths) {
    // Asked with current code 0 only to learn whether the column sorts at all; this runs before
    // anything is written, so a click on the hidden column changes nothing stored.
    if (!NewsBinSortCodeAfterClick(0, column))
        return std::nullopt;
    SaveNewsBinColumnWidths(db, binId, widths);
    const TSQLiteTable bin =
        db.Query("SELECT items_sort FROM newsbins WHERE newsbin_id=?", {binId});
    // A missing bin reads as code 0, so the click starts ascending, and the UPDATE below then
    // matches no row.
    const int current = bin.RowCount() == 0 ? 0 : bin.IntegerField(0);
    // Has a value because the same column passed the check above; only the direction depends on
    // `current`.
    const int next = *NewsBinSortCodeAfterClick(current, column);
    db.Execute("UPDATE newsbins SET items_sort=? WHERE newsbin_id=?", {next, binId});
    return next;
}

std::optional<QString> RenderFolderItemPage(TSQLiteDatabase& db, int folderItemId,
                                            const QDateTime& now, PageMedia* media) {
    // A folder copy carries no media files of its own: they are its item's, while the item
    // is still the one the copy was made from.
    const auto enclosures = [&db, folderItemId] {
        const TSQLiteTable item = db.Query(
            "SELECT i.item_id FROM foldersitems AS c JOIN items AS i ON i.item_id=c.item_id AND "
            "i.feed_id=c.feed_id WHERE c.folderitem_id=?",
            {folderItemId});
        return item.AtEnd() ? std::vector<EnclosureFields>()
                            : ItemEnclosures(db, item.IntegerField(0));
    };
    // The SELECT list must keep the order RenderCopyPage reads, from 0 timestamp up to 10
    // feed_xml_url.
    return RenderCopyPage(db,
                          "SELECT timestamp, title, link, description, author, category, "
                          "comments, source_text, source_url, page_contents, feed_xml_url FROM "
                          "foldersitems "
                          "WHERE folderitem_id=?",
                          folderItemId, now, enclosures, media);
}

std::optional<QString> RenderNewsBinItemPage(TSQLiteDatabase& db, int binItemId,
                                             const QDateTime& now, PageMedia* media) {
    // The same columns as the folder query, read from newsbinsitems; the media come from the bin
    // copy itself through NewsBinCopyEnclosures.
    return RenderCopyPage(
        db,
        "SELECT timestamp, title, link, description, author, category, "
        "comments, source_text, source_url, page_contents, feed_xml_url FROM "
        "newsbinsitems "
        "WHERE newsbinitem_id=?",
        binItemId, now, [&db, binItemId] { return NewsBinCopyEnclosures(db, binItemId); }, media);
}
