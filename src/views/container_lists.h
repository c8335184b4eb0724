#pragma once

#include "views/html_pages.h"
#include "views/item_list_query.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class TSQLiteDatabase;

// The data side of the Folders and News bins pages: the two container lists, the copies each
// container holds, the header above them and what a container remembers of its list.

/// One row of the folder list or the news-bin list. The counts are the list's own copy: item
/// actions and the folder worker change them in place.
struct ContainerRow {
    int id = 0;
    /// Decoded from UTF-8, not cleaned.
    QString title;
    int unread = 0;
    int total = 0;
    /// Only exactly zero counts as nothing unread, as for feeds.
    [[nodiscard]] bool HasUnread() const { return unread != 0; }
    friend bool operator==(const ContainerRow&, const ContainerRow&) = default;
};

/// Folders by stored title, with their counts.
[[nodiscard]] std::vector<ContainerRow> ReadFolderList(TSQLiteDatabase& db);
/// News bins by stored title; `unread` is always 0, since bin copies are all read.
[[nodiscard]] std::vector<ContainerRow> ReadNewsBinList(TSQLiteDatabase& db);

/// One copy in a folder or a news bin, as its list shows it.
struct CopyRow {
    /// `folderitem_id` or `newsbinitem_id`: the row key.
    int key = 0;
    int feedId = 0;
    /// Decoded and cleaned for display.
    QString feedTitle;
    /// The stored timestamp text.
    QString timestamp;
    QString author;
    QString title;
    int color = 0;
    /// 0 unread, 1 read; news-bin copies always show as read.
    int read = 1;
    friend bool operator==(const CopyRow&, const CopyRow&) = default;
};

/// The copies of a folder, newest copy first (highest key), whatever their dates; no filter.
[[nodiscard]] std::vector<CopyRow> ReadFolderItems(TSQLiteDatabase& db, int folderId);

/// The ORDER BY text of a news-bin sort code: the item list's codes 1 to 4 and -1 to -4, plus
/// 5 and -5 by feed title; "" for any other code.
[[nodiscard]] const char* NewsBinSortClause(int sortCode);
/// Where the header of the bin item list shows a sort code (columns as `CopyListColumn`).
[[nodiscard]] std::optional<SortMarker> NewsBinSortMarkerOf(int sortCode);
/// The code after a click on a bin item list column: the column's own code flips its direction,
/// another column starts ascending; nothing for the hidden column, which does not sort.
[[nodiscard]] std::optional<int> NewsBinSortCodeAfterClick(int currentCode, int column);

/// The copies of a news bin, filtered and ordered by the bin's settings. Every copy reads as
/// read.
[[nodiscard]] std::vector<CopyRow> ReadNewsBinItems(TSQLiteDatabase& db, int binId, int filterIndex,
                                                    int sortCode, const QDateTime& now);

/// Columns of the folder and news-bin item lists.
enum CopyListColumn {
    CopyIconColumn = 0,   // read icon; row key
    CopyHiddenColumn = 1, // never shown
    CopyFeedColumn = 2,
    CopyDateColumn = 3,
    CopyAuthorColumn = 4,
    CopyTitleColumn = 5,
    CopyColumnCount = 6,
};

/// Widths of columns 2 to 5 of a copy list, as a container stores them.
using CopyColumnWidths = std::array<int, 4>;

/// The header of a container and what it remembers of its list. Folders keep widths only.
struct ContainerView {
    QString title;
    QString description;
    int itemsPos = 0;
    int itemsSort = 0;
    int itemsFilter = 0;
    CopyColumnWidths columnWidths{};
};

[[nodiscard]] std::optional<ContainerView> ReadFolderView(TSQLiteDatabase& db, int folderId);
[[nodiscard]] std::optional<ContainerView> ReadNewsBinView(TSQLiteDatabase& db, int binId);

void SaveFolderColumnWidths(TSQLiteDatabase& db, int folderId, const CopyColumnWidths& widths);
void SaveNewsBinColumnWidths(TSQLiteDatabase& db, int binId, const CopyColumnWidths& widths);
/// Remembers the copy last selected in a bin.
void SaveNewsBinPosition(TSQLiteDatabase& db, int binId, int binItemId);

/// A click on a bin item list column: saves the widths, flips or sets the sort code and returns
/// it, after which the list is to be loaded again; nothing (and nothing written) for a column
/// that does not sort.
std::optional<int> ApplyNewsBinColumnClick(TSQLiteDatabase& db, int binId, int column,
                                           const CopyColumnWidths& widths);

/// The item page of a folder or a news-bin copy, built as an item's page but without the
/// add-to-links target; nothing when the copy is gone. Media files as `BuildItemPage` lists
/// them: a bin copy's own, a folder copy's through its item.
[[nodiscard]] std::optional<QString> RenderFolderItemPage(TSQLiteDatabase& db, int folderItemId,
                                                          const QDateTime& now,
                                                          PageMedia* media = nullptr);
[[nodiscard]] std::optional<QString> RenderNewsBinItemPage(TSQLiteDatabase& db, int binItemId,
                                                           const QDateTime& now,
                                                           PageMedia* media = nullptr);
