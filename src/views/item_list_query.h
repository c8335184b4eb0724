#pragma once

#include "store/sqlite_database.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The data side of a feed's item list: which items it shows in which order, the header above
// it, and the view settings each feed keeps in its own row. Every function is a plain call
// over the database for the interface thread; nothing here keeps state.

/// Entries of the item filter selector, by the index stored in `items_filter`.
enum class ItemFilter {
    All = 0,
    Unread = 1,
    Today = 2,
    Yesterday = 3,
    Last24Hours = 4,
    ThisWeek = 5,
    LastWeek = 6,
    ThisMonth = 7,
    LastMonth = 8,
    ThisYear = 9,
    LastYear = 10,
};
inline constexpr int kItemFilterCount = 11;

/// Interface-text key of a filter entry; null outside 0 to 10.
[[nodiscard]] const char* ItemFilterTextKey(int filterIndex);

/// A piece of SQL text and the values for its `?`s, in order.
struct SqlClause {
    std::string text;
    std::vector<SqlValue> params;
};

/// The condition a filter adds to an item query ("" for All and for any index outside 0 to
/// 10). Times are counted back from `now`'s own clock fields in whole calendar days at the
/// same clock time, the way the stored timestamps, which carry no zone, are written; "This
/// week" starts on Monday at midnight. Every comparison is a text comparison on the stored
/// timestamp; the bounds are bound as values. `now` must be valid.
[[nodiscard]] SqlClause ItemFilterClause(int filterIndex, const QDateTime& now);

/// The ORDER BY text of a sort code (1 to 4 and -1 to -4, by column 0 to 3; negative is
/// descending), with its trailing blank; "" for any other code, which leaves the order to the
/// database.
[[nodiscard]] const char* ItemSortClause(int sortCode);

/// Pictures of the item list's icon set: read state of a row, and the header sort markers.
enum class ItemIcon { Unread = 0, Read = 1, SortDescending = 2, SortAscending = 3 };

/// Where the header shows a sort code: the column and its marker.
struct SortMarker {
    int column = 0;
    ItemIcon icon = ItemIcon::SortAscending;
    friend bool operator==(const SortMarker&, const SortMarker&) = default;
};
/// The marker of a sort code; nothing for a code without a clause.
[[nodiscard]] std::optional<SortMarker> SortMarkerOf(int sortCode);

/// The sort code after a click on a column header: the clicked column's own code flips its
/// direction, another column starts ascending. Only columns 0 to 3 sort; a click on any other
/// column (the hidden colour column) gives nothing and is to change nothing.
[[nodiscard]] std::optional<int> SortCodeAfterClick(int currentCode, int column);

/// The item list query of a feed, with the filter and sort clauses appended.
[[nodiscard]] SqlClause BuildItemQuery(int feedId, int filterIndex, int sortCode,
                                       const QDateTime& now);

/// One row of the item list.
struct ItemRow {
    int itemId = 0;
    /// The stored timestamp text; see ItemDisplayDate for what the list shows.
    QString timestamp;
    /// Decoded and cleaned for display.
    QString title;
    QString author;
    /// `item_color`: 0 for none, else red in the low byte, blue in the high byte.
    int color = 0;
    /// The stored `read` value, which is also the row's icon index (0 unread, 1 read).
    int read = 0;

    friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

/// The rows of a feed's item list, from one query, in the query's order.
[[nodiscard]] std::vector<ItemRow> ReadItemRows(TSQLiteDatabase& db, int feedId, int filterIndex,
                                                int sortCode, const QDateTime& now);

/// The same rows as `ReadItemRows` in a compact form for long lists: the stored texts stay
/// UTF-8 bytes side by side in one buffer and are decoded (title and author also cleaned) only
/// when a row is asked for, which a list view does for the rows it draws. A feed of 100,000
/// items thus takes about a third of the memory and is filled without a string per cell.
class ItemList {
public:
    [[nodiscard]] int size() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] bool empty() const { return m_rows.empty(); }

    [[nodiscard]] int ItemId(int row) const { return at(row).itemId; }
    [[nodiscard]] int Color(int row) const { return at(row).color; }
    [[nodiscard]] int Read(int row) const { return at(row).read; }
    /// Whether the item carries a file to play or save (a podcast episode, a video).
    [[nodiscard]] bool HasMedia(int row) const { return at(row).hasMedia; }
    void SetRead(int row, int read) { at(row).read = read; }
    void SetColor(int row, int color) { at(row).color = color; }
    /// The stored timestamp text, decoded.
    [[nodiscard]] QString Timestamp(int row) const;
    /// Decoded and cleaned for display, as `ItemRow` holds them.
    [[nodiscard]] QString Title(int row) const;
    [[nodiscard]] QString Author(int row) const;
    /// The whole row as `ReadItemRows` gives it.
    [[nodiscard]] ItemRow Row(int row) const;

    /// The first row of the item, -1 when the list does not hold it.
    [[nodiscard]] int RowOf(int itemId) const;
    /// As `RowToSelect` for the rows of `ReadItemRows`: the row of `itemsPos`, else the first,
    /// -1 for an empty list.
    [[nodiscard]] int RowToSelect(int itemsPos) const;

    /// Adds a row from the stored values (texts as UTF-8 bytes).
    void Append(int itemId, std::string_view timestamp, std::string_view title,
                std::string_view author, int color, int read, bool hasMedia = false);
    /// Gives back the room reserved while the list grew.
    void Shrink();

private:
    struct Entry {
        int itemId = 0;
        int color = 0;
        int read = 0;
        // Where the row's timestamp, title and author start in m_text, one after the other.
        std::size_t textStart = 0;
        std::uint32_t timestampLength = 0;
        std::uint32_t titleLength = 0;
        std::uint32_t authorLength = 0;
        // In the entry's padding: the flag costs a long list no memory.
        bool hasMedia = false;
    };
    [[nodiscard]] const Entry& at(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    [[nodiscard]] Entry& at(int row) { return m_rows.at(static_cast<size_t>(row)); }
    [[nodiscard]] std::string_view Text(std::size_t start, std::uint32_t length) const {
        return std::string_view(m_text).substr(start, length);
    }

    std::vector<Entry> m_rows;
    std::string m_text;
};

/// The item list of a feed from one query, like `ReadItemRows`, in compact form; which items
/// carry media files comes from one more query for the whole list.
[[nodiscard]] ItemList ReadItemList(TSQLiteDatabase& db, int feedId, int filterIndex, int sortCode,
                                    const QDateTime& now);

/// Position of the row to select after a load: the one remembered in `items_pos`, else the
/// first; -1 for an empty list.
[[nodiscard]] int RowToSelect(const std::vector<ItemRow>& rows, int itemsPos);

/// How the list shows a stored timestamp: the locale's short date, a blank and its long time,
/// the time left out at exactly midnight. A text that is no timestamp shows `now`. The time
/// carries no zone name, since stored timestamps are clock times of unknown zone.
[[nodiscard]] QString ItemDisplayDate(const QString& timestamp, const QDateTime& now,
                                      const QLocale& locale);

/// The first unread row after `current` (-1: from the top); nothing when there is none below.
[[nodiscard]] std::optional<int> NextUnreadRow(const ItemList& rows, int current);

/// The widest date text `ItemDisplayDate` gives in this locale (two-digit days and hours, each
/// month), for a date column that shows whole dates.
[[nodiscard]] QString WidestItemDisplayDate(const QLocale& locale);

/// The red, green and blue parts of an `item_color` value.
struct ItemColorRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const ItemColorRgb&, const ItemColorRgb&) = default;
};
[[nodiscard]] ItemColorRgb ItemColorComponents(int color);

/// The four lines above the item list.
struct FeedHeader {
    /// Decoded and cleaned; the address when that comes out empty.
    QString title;
    /// Decoded only: it is opened as written.
    QString link;
    QString copyright;
    QString description;
    friend bool operator==(const FeedHeader&, const FeedHeader&) = default;
};

/// The header while no feed is selected: the "no feed selected" text and three blank lines.
[[nodiscard]] FeedHeader NoFeedSelectedHeader();

/// Widths in pixels of item-list columns 1 to 3.
using ItemColumnWidths = std::array<int, 3>;

/// Whether a feed's item-list widths are still the built-in ones (55, 55 and 175 at any font
/// scale, give or take the rounding), which the user never chose: the list then fits the date
/// column to its dates and lets the title column take the free width.
[[nodiscard]] bool AreBuiltInItemColumnWidths(const ItemColumnWidths& widths);

/// What a feed remembers of its item list, with its header.
struct FeedItemView {
    FeedHeader header;
    int itemsPos = 0;
    int itemsSort = 0;
    int itemsFilter = 0;
    ItemColumnWidths columnWidths{};
};

/// The header and view settings of a feed; nothing when the feed no longer exists.
[[nodiscard]] std::optional<FeedItemView> ReadFeedItemView(TSQLiteDatabase& db, int feedId);

/// Remembers the item list's column widths for a feed (on leaving it, on a column click and on
/// a filter change).
void SaveItemColumnWidths(TSQLiteDatabase& db, int feedId, const ItemColumnWidths& widths);

/// Remembers the item last selected in a feed's list.
void SaveItemPosition(TSQLiteDatabase& db, int feedId, int itemId);

/// A click on an item-list column header: saves the widths, flips or sets the sort code and
/// returns the new code, after which the list is to be loaded again. A click on a column that
/// does not sort writes nothing and returns nothing. A feed that no longer exists reads as
/// sort code 0.
std::optional<int> ApplyColumnClick(TSQLiteDatabase& db, int feedId, int column,
                                    const ItemColumnWidths& widths);

/// A new filter chosen for a feed: saves the widths and the filter index in one transaction.
void ApplyFilterChange(TSQLiteDatabase& db, int feedId, int filterIndex,
                       const ItemColumnWidths& widths);
