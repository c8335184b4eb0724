/*
 * Builds and runs the SQL that lists one feed's items, and keeps that feed's list settings
 * (filter, sort, saved position, column widths) in the `feeds` table. A filter index and a signed
 * sort code each become an SQL fragment, which `BuildItemQuery` appends to the fixed select in
 * that order. `ReadItemList` runs the query and packs each row into an `ItemList`, whose entries
 * hold lengths into one shared text buffer. The other helpers turn header clicks into new sort
 * codes, pick the row to select, and format dates for the date column. `ApplyColumnClick` and
 * `ApplyFilterChange` store the current column widths before storing the new setting.
 */
#include "views/item_list_query.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "core/text_helpers.h"
#include "store/enclosure_rows.h"
#include "store/mapped_reads.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace {

// Translation keys indexed by filter index; `ItemFilterTextKey` keeps lookups inside the table.
constexpr const char* kFilterTextKeys[kItemFilterCount] = {
    "LNG_MainForm_ItemFilter_All",       "LNG_MainForm_ItemFilter_Unread",
    "LNG_MainForm_ItemFilter_Today",     "LNG_MainForm_ItemFilter_Yesterday",
    "LNG_MainForm_ItemFilter_Last24hrs", "LNG_MainForm_ItemFilter_ThisWeek",
    "LNG_MainForm_ItemFilter_LastWeek",  "LNG_MainForm_ItemFilter_ThisMonth",
    "LNG_MainForm_ItemFilter_LastMonth", "LNG_MainForm_ItemFilter_ThisYear",
    "LNG_MainForm_ItemFilter_LastYear"};

// Indexed by the absolute sort code minus one; ascending first.
constexpr const char* kSortClauses[4][2] = {
    {"ORDER BY read, timestamp DESC ", "ORDER BY read DESC, timestamp DESC "},
    {"ORDER BY timestamp ", "ORDER BY timestamp DESC "},
    {"ORDER BY author, timestamp DESC ", "ORDER BY author DESC, timestamp DESC "},
    {"ORDER BY title, timestamp DESC ", "ORDER BY title DESC, timestamp DESC "}};

// Valid sort codes are ±1 to ±4, and column index `c` has code `c + 1`.
constexpr int kSortableColumns = 4;

// `feed_id` is the first placeholder, so the feed id must come first in the parameter list. The
// column order fixes the field indices 0 to 5 that `ReadItemList` reads.
constexpr const char* kItemListSelect =
    "SELECT item_id, timestamp, title, author, item_color, read FROM items WHERE feed_id=? ";

constexpr const char* kSaveColumnWidths = "UPDATE feeds SET column_1_width=?, column_2_width=?, "
                                          "column_3_width=? WHERE feed_id=?";

// Stored timestamps are clock times without a zone, so "n days back" is taken on the clock
// fields alone, as calendar days at the same clock time: in UTC no day is 23 or 25 hours long
// and no clock time is skipped.
QString stampDaysBack(const QDateTime& now, int days) {
    // Example: a `now` at 14:30:00 with one day back gives the previous calendar day at 14:30:00.
    return FormatTimestamp(QDateTime(now.date().addDays(-days), now.time(), Qt::UTC));
}

QString dayDaysBack(const QDateTime& now, int days) {
    // The first ten characters are the day part of the stored form, used as a prefix.
    return stampDaysBack(now, days).left(10);
}

QString midnightDaysBack(const QDateTime& now, int days) {
    return dayDaysBack(now, days) + QStringLiteral(" 00:00:00");
}

SqlClause onOrAfter(const QString& bound) {
    return {" AND timestamp>=? ", {bound}};
}

SqlClause onDay(const QString& day) {
    // The trailing `%` turns the day into a prefix match, so every stored time on that day
    // matches.
    return {" AND timestamp LIKE ? ", {day + QLatin1Char('%')}};
}

// The locale's long time names the zone; a stored clock time has none to name.
QString longTimeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    // Apostrophes switch quoting on and off and are kept. Only an unquoted `t`, the zone field, is
    // dropped, so a quoted literal `t` survives.
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    // `simplified` removes the space the zone left behind, e.g. "HH:mm:ss t" becomes "HH:mm:ss".
    return result.simplified();
}

} // namespace

const char* ItemFilterTextKey(int filterIndex) {
    return filterIndex >= 0 && filterIndex < kItemFilterCount ? kFilterTextKeys[filterIndex]
                                                              : nullptr;
}

SqlClause ItemFilterClause(int filterIndex, const QDateTime& now) {
    // `All`, and any index no case matches, give an empty clause, so the list is not filtered.
    switch (static_cast<ItemFilter>(filterIndex)) {
    case ItemFilter::All:
        break;
    case ItemFilter::Unread:
        return {" AND read=0 ", {}};
    case ItemFilter::Today:
        return onDay(dayDaysBack(now, 0));
    case ItemFilter::Yesterday:
        return onDay(dayDaysBack(now, 1));
    case ItemFilter::Last24Hours:
        return onOrAfter(stampDaysBack(now, 1));
    case ItemFilter::ThisWeek:
        // Qt numbers Monday as 1, so on a Wednesday this goes two days back, to Monday at
        // midnight.
        return onOrAfter(midnightDaysBack(now, now.date().dayOfWeek() - 1));
    case ItemFilter::LastWeek:
        return onOrAfter(stampDaysBack(now, 7));
    case ItemFilter::ThisMonth:
        // Goes back to the first of the month at midnight.
        return onOrAfter(midnightDaysBack(now, now.date().day() - 1));
    case ItemFilter::LastMonth:
        // Unlike the "this" filters, "last" week, month and year are rolling spans of 7, 30 and
        // 365 days back from now.
        return onOrAfter(stampDaysBack(now, 30));
    case ItemFilter::ThisYear:
        return onOrAfter(midnightDaysBack(now, now.date().dayOfYear() - 1));
    case ItemFilter::LastYear:
        return onOrAfter(stampDaysBack(now, 365));
    }
    return {};
}

const char* ItemSortClause(int sortCode) {
    // Zero or an out-of-range code gives no ORDER BY, so rows come in whatever order SQLite
    // returns them. Example: -2 selects "ORDER BY timestamp DESC".
    if (sortCode == 0 || sortCode < -kSortableColumns || sortCode > kSortableColumns)
        return "";
    return kSortClauses[std::abs(sortCode) - 1][sortCode > 0 ? 0 : 1];
}

std::optional<SortMarker> SortMarkerOf(int sortCode) {
    // A marker is shown only when the code actually sorts; its column is the code's absolute value
    // minus one.
    if (*ItemSortClause(sortCode) == '\0')
        return std::nullopt;
    return SortMarker{std::abs(sortCode) - 1,
                      sortCode > 0 ? ItemIcon::SortAscending : ItemIcon::SortDescending};
}

std::optional<int> SortCodeAfterClick(int currentCode, int column) {
    if (column < 0 || column >= kSortableColumns)
        return std::nullopt;
    const int columnCode = column + 1;
    // Clicking the sorted column flips its direction; any other column starts ascending. Example:
    // current 2 with column 1 gives -2, and with column 3 gives 4.
    return std::abs(currentCode) == columnCode ? -currentCode : columnCode;
}

SqlClause BuildItemQuery(int feedId, int filterIndex, int sortCode, const QDateTime& now) {
    SqlClause filter = ItemFilterClause(filterIndex, now);
    SqlClause query{kItemListSelect, {feedId}};
    query.text.append(filter.text).append(ItemSortClause(sortCode));
    // Filter parameters go after `feedId` because their placeholders follow the `feed_id=?` of the
    // select.
    query.params.insert(query.params.end(), filter.params.begin(), filter.params.end());
    return query;
}

ItemList ReadItemList(TSQLiteDatabase& db, int feedId, int filterIndex, int sortCode,
                      const QDateTime& now) {
    const SqlClause query = BuildItemQuery(feedId, filterIndex, sortCode, now);
    // Rows are kept as they are read: a copy of the whole result first would double the time
    // and the memory of a long list.
    const std::unordered_set<int> withMedia = FeedItemsWithEnclosures(db, feedId);
    ItemList list;
    // A first long list read into a cold page cache took twice as long as later ones and left
    // the cache's memory behind; read through a mapping, it takes the pages where the system
    // already keeps them.
    const MappedReads mapped(db);
    // The field indices follow the column order of `kItemListSelect`; the media flag is looked up
    // from the set read beforehand.
    db.ForEachRow(query.text, query.params, [&list, &withMedia](const TSQLiteRow& item) {
        const int itemId = item.IntegerField(0);
        list.Append(itemId, item.TextView(1), item.TextView(2), item.TextView(3),
                    item.IntegerField(4), item.IntegerField(5), withMedia.contains(itemId));
    });
    // Returns the spare capacity left over from growing the vectors row by row.
    list.Shrink();
    return list;
}

std::vector<ItemRow> ReadItemRows(TSQLiteDatabase& db, int feedId, int filterIndex, int sortCode,
                                  const QDateTime& now) {
    const ItemList list = ReadItemList(db, feedId, filterIndex, sortCode, now);
    std::vector<ItemRow> rows;
    rows.reserve(static_cast<std::size_t>(list.size()));
    for (int row = 0; row < list.size(); ++row)
        rows.push_back(list.Row(row));
    return rows;
}

QString ItemList::Timestamp(int row) const {
    const Entry& entry = at(row);
    // Each entry's timestamp, title and author lie back to back in `m_text`, starting at
    // `textStart`; Title and Author skip the lengths in front of them.
    return DecodeUtf8(Text(entry.textStart, entry.timestampLength));
}

QString ItemList::Title(int row) const {
    const Entry& entry = at(row);
    return CleanForDisplay(
        DecodeUtf8(Text(entry.textStart + entry.timestampLength, entry.titleLength)));
}

QString ItemList::Author(int row) const {
    const Entry& entry = at(row);
    return CleanForDisplay(DecodeUtf8(
        Text(entry.textStart + entry.timestampLength + entry.titleLength, entry.authorLength)));
}

ItemRow ItemList::Row(int row) const {
    return {ItemId(row), Timestamp(row), Title(row), Author(row), Color(row), Read(row)};
}

int ItemList::RowOf(int itemId) const {
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].itemId == itemId)
            return static_cast<int>(row);
    }
    return -1;
}

// `itemsPos` is the item id saved as the feed's position. When that item is not in the list, the
// first row is chosen, and -1 is returned for an empty list.
int ItemList::RowToSelect(int itemsPos) const {
    const int row = RowOf(itemsPos);
    if (row >= 0)
        return row;
    return empty() ? -1 : 0;
}

void ItemList::Append(int itemId, std::string_view timestamp, std::string_view title,
                      std::string_view author, int color, int read, bool hasMedia) {
    // `textStart` is the buffer size before appending, so this entry's text starts where the
    // previous entry's text ends.
    m_rows.push_back({itemId, color, read, m_text.size(),
                      static_cast<std::uint32_t>(timestamp.size()),
                      static_cast<std::uint32_t>(title.size()),
                      static_cast<std::uint32_t>(author.size()), hasMedia});
    m_text.append(timestamp).append(title).append(author);
}

void ItemList::Shrink() {
    m_rows.shrink_to_fit();
    m_text.shrink_to_fit();
}

int RowToSelect(const std::vector<ItemRow>& rows, int itemsPos) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].itemId == itemsPos)
            return static_cast<int>(i);
    }
    return rows.empty() ? -1 : 0;
}

std::optional<int> NextUnreadRow(const ItemList& rows, int current) {
    // Starting at `max(current + 1, 0)` lets -1 mean "from the top". The search runs forward only
    // and does not wrap.
    for (int row = std::max(current + 1, 0); row < rows.size(); ++row) {
        if (rows.Read(row) == 0)
            return row;
    }
    return std::nullopt;
}

QString WidestItemDisplayDate(const QLocale& locale) {
    // Widest by characters; the view measures the candidates it is given in its own font.
    QString widest;
    // Every month is tried because the locale's short date can differ in length from month to
    // month.
    for (int month = 1; month <= 12; ++month) {
        const QDateTime moment(QDate(2000, month, 28), QTime(22, 58, 58));
        QString text = ItemDisplayDate(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                       moment.addYears(1), locale);
        if (text.size() > widest.size())
            widest = std::move(text);
    }
    return widest;
}

bool AreBuiltInItemColumnWidths(const ItemColumnWidths& widths) {
    constexpr int kDate = 55, kTitle = 175;
    // Built-in widths have the first two columns equal and positive, and the third in a 175:55
    // ratio to them.
    if (widths[0] <= 0 || widths[0] != widths[1])
        return false;
    // title / date == 175 / 55 within one pixel of rounding on either.
    return std::abs(widths[2] * kDate - widths[0] * kTitle) <= kTitle + kDate;
}

QString ItemDisplayDate(const QString& timestamp, const QDateTime& now, const QLocale& locale) {
    const QDateTime moment = ParseTimestamp(timestamp, now);
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    // A time of exactly midnight shows the date alone.
    if (moment.time() != QTime(0, 0))
        text +=
            QLatin1Char(' ') + locale.toString(moment.time(), longTimeFormatWithoutZone(locale));
    return text;
}

ItemColorRgb ItemColorComponents(int color) {
    // The low byte is the first component, e.g. 0x0000FF gives 255, 0, 0.
    return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

FeedHeader NoFeedSelectedHeader() {
    // A single space per field instead of an empty string.
    const QString blank(QLatin1Char(' '));
    return {translate("LNG_ProcUnit_NoFeedSelected"), blank, blank, blank};
}

std::optional<FeedItemView> ReadFeedItemView(TSQLiteDatabase& db, int feedId) {
    const TSQLiteTable feed = db.Query(
        "SELECT xml_url, title, description, link, copyright, items_pos, items_sort, "
        "items_filter, column_1_width, column_2_width, column_3_width FROM feeds WHERE feed_id=?",
        {feedId});
    if (feed.RowCount() == 0)
        return std::nullopt;
    FeedItemView view;
    view.header.title = CleanForDisplay(DecodeUtf8(feed.TextField(1)));
    if (view.header.title.isEmpty())
        view.header.title = DecodeUtf8(feed.TextField(0));
    view.header.description = CleanForDisplay(DecodeUtf8(feed.TextField(2)));
    view.header.link = DecodeUtf8(feed.TextField(3));
    view.header.copyright = CleanForDisplay(DecodeUtf8(feed.TextField(4)));
    view.itemsPos = feed.IntegerField(5);
    view.itemsSort = feed.IntegerField(6);
    view.itemsFilter = feed.IntegerField(7);
    view.columnWidths = {feed.IntegerField(8), feed.IntegerField(9), feed.IntegerField(10)};
    return view;
}

void SaveItemColumnWidths(TSQLiteDatabase& db, int feedId, const ItemColumnWidths& widths) {
    db.Execute(kSaveColumnWidths, {widths[0], widths[1], widths[2], feedId});
}

void SaveItemPosition(TSQLiteDatabase& db, int feedId, int itemId) {
    db.Execute("UPDATE feeds SET items_pos=? WHERE feed_id=?", {itemId, feedId});
}

std::optional<int> ApplyColumnClick(TSQLiteDatabase& db, int feedId, int column,
                                    const ItemColumnWidths& widths) {
    // The column is checked before anything is written, so an invalid click leaves the feed row
    // untouched.
    if (!SortCodeAfterClick(0, column))
        return std::nullopt;
    SaveItemColumnWidths(db, feedId, widths);
    const TSQLiteTable feed = db.Query("SELECT items_sort FROM feeds WHERE feed_id=?", {feedId});
    // A missing feed row counts as unsorted, so the click gives ascending order on that column.
    const int current = feed.RowCount() == 0 ? 0 : feed.IntegerField(0);
    // This optional cannot be empty, since the same column passed the check above.
    const int next = *SortCodeAfterClick(current, column);
    db.Execute("UPDATE feeds SET items_sort=? WHERE feed_id=?", {next, feedId});
    return next;
}

void ApplyFilterChange(TSQLiteDatabase& db, int feedId, int filterIndex,
                       const ItemColumnWidths& widths) {
    // Widths and filter are written in one transaction, so they are committed together at
    // `commit`.
    TransactionGuard transaction(db);
    SaveItemColumnWidths(db, feedId, widths);
    db.Execute("UPDATE feeds SET items_filter=? WHERE feed_id=?", {filterIndex, feedId});
    transaction.commit();
}
