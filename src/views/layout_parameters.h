#pragma once

#include "core/main_page.h"

#include <array>

class TSQLiteDatabase;

/// The two dividers of a page: the left one sizes the left pane, the right one the items pane
/// (on the Search page the controls pane and the results pane).
enum class DividerSide { Left, Right };

/// Split mode and divider positions of the Feeds, Folders or News bins page.
struct PageSplit {
    /// Items pane left of the browser instead of above it.
    bool threeColumns = false;
    /// Width of the left pane, pixels.
    int left = 200;
    /// Items pane width in three-column mode, its height in classical mode, pixels.
    int right = 150;

    friend bool operator==(const PageSplit&, const PageSplit&) = default;
};

/// Widths of the container lists' columns 1 to n; column 0 is always kFixedFirstColumnWidth.
struct ListColumnWidths {
    std::array<int, 3> feedList{150, 50, 50};
    std::array<int, 3> folderList{100, 50, 50};
    std::array<int, 2> linksList{200, 200};
    std::array<int, 2> newsBinList{100, 50};

    friend bool operator==(const ListColumnWidths&, const ListColumnWidths&) = default;
};

/// Every layout value kept in the parameters table. Default-constructed, it holds the values a
/// new database is seeded with.
struct LayoutParameters {
    ListColumnWidths columns;
    PageSplit feeds;
    PageSplit folders;
    PageSplit newsBins{false, 200, 200};
    /// Width of the search controls pane.
    int searchLeft = 256;
    /// Height of the search results pane.
    int searchRight = 128;

    /// The split of the Feeds, Folders or News bins page; null for Search and Links.
    [[nodiscard]] const PageSplit* SplitOf(MainPage page) const;

    friend bool operator==(const LayoutParameters&, const LayoutParameters&) = default;
};

/// Column 0 of every container list: an icon column, never stored.
inline constexpr int kFixedFirstColumnWidth = 20;
/// Thickness of every divider.
inline constexpr int kDividerThickness = 3;
/// The search controls pane never gets narrower than this.
inline constexpr int kSearchControlsMinWidth = 256;

/// Reads the layout in start-up restore order. A missing FOLDERS_LIST_COLUMN_3 row (files from
/// before that parameter) is inserted with "50". A value that is not a decimal number reads as
/// its seed value, so a damaged row gives the layout of a new database rather than a zero-sized
/// pane; a split value other than "three_columns" reads as classical. Any other missing row
/// throws ESQLiteException, as every parameter read does.
[[nodiscard]] LayoutParameters ReadLayoutParameters(TSQLiteDatabase& db);

/// Stores "classical" or "three_columns" for the Feeds, Folders or News bins page; does nothing
/// for Search and Links, which have no split mode.
void SaveSplitMode(TSQLiteDatabase& db, MainPage page, bool threeColumns);

/// Stores a dropped divider's position: the left pane's width for the left divider, the items
/// pane's width or height (whichever the page's mode makes it) for the right one. On the Search
/// page these are the controls pane's width and the results pane's height. Does nothing for
/// the Links page.
void SaveDivider(TSQLiteDatabase& db, MainPage page, DividerSide side, int pixels);

/// Stores the container lists' column widths, feed list first, then folders, links, news bins.
void SaveListColumnWidths(TSQLiteDatabase& db, const ListColumnWidths& widths);

/// Widths of the four status-bar panels for a bar `barWidth` pixels wide: 25 %, 30 %, 30 % and
/// 15 % of (barWidth - 15), each rounded to the nearest pixel with halves to even. A bar
/// narrower than 15 pixels gives panels of width 0.
[[nodiscard]] std::array<int, 4> StatusPanelWidths(int barWidth);
