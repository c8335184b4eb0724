/*
 * Reads and writes the window layout kept as named parameters: list column widths, each page's
 * split mode and divider positions. It also derives the status bar's panel widths. Name tables map
 * each page and list to its parameter names, and a page without a given name yields null, which
 * the save functions skip. Reads fill a `LayoutParameters` in place, each parameter falling back
 * to the value already there.
 */
#include "views/layout_parameters.h"

#include "store/schema.h"
#include "store/sqlite_database.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr const char* kThreeColumns = "three_columns";
constexpr const char* kClassical = "classical";

struct SplitNames {
    const char* split;
    const char* left;
    const char* right;
};

/// Parameter names of a page's split mode and dividers; null members where the page has none.
SplitNames NamesOf(MainPage page) {
    switch (page) {
    case MainPage::Feeds:
        return {"FEEDS_SPLIT", "FEEDS_LEFT_SPLITTER", "FEEDS_RIGHT_SPLITTER"};
    case MainPage::Folders:
        return {"FOLDERS_SPLIT", "FOLDERS_LEFT_SPLITTER", "FOLDERS_RIGHT_SPLITTER"};
    case MainPage::NewsBins:
        return {"NEWSBINS_SPLIT", "NEWSBINS_LEFT_SPLITTER", "NEWSBINS_RIGHT_SPLITTER"};
    case MainPage::Search:
        // Search has dividers but no split mode; Links, below, has neither.
        return {nullptr, "SEARCH_LEFT_SPLITTER", "SEARCH_RIGHT_SPLITTER"};
    case MainPage::Links:
        break;
    }
    return {nullptr, nullptr, nullptr};
}

constexpr const char* kFeedListColumns[] = {"FEED_LIST_COLUMN_1", "FEED_LIST_COLUMN_2",
                                            "FEED_LIST_COLUMN_3"};
constexpr const char* kFolderListColumns[] = {"FOLDERS_LIST_COLUMN_1", "FOLDERS_LIST_COLUMN_2",
                                              "FOLDERS_LIST_COLUMN_3"};
constexpr const char* kLinksColumns[] = {"LINKS_COLUMN_1", "LINKS_COLUMN_2"};
constexpr const char* kNewsBinListColumns[] = {"NEWSBINS_LIST_COLUMN_1", "NEWSBINS_LIST_COLUMN_2"};

// `N` ties the name array and the width array to the same length at compile time. Each width's
// current value is its fallback.
template <std::size_t N>
void ReadColumns(TSQLiteDatabase& db, const char* const (&names)[N], std::array<int, N>& widths) {
    for (std::size_t i = 0; i < N; ++i)
        widths[i] = ReadIntParameter(db, names[i], widths[i]);
}

template <std::size_t N>
void WriteColumns(TSQLiteDatabase& db, const char* const (&names)[N],
                  const std::array<int, N>& widths) {
    for (std::size_t i = 0; i < N; ++i)
        WriteParameter(db, names[i], widths[i]);
}

// Three columns only when the stored text is exactly `three_columns`; any other or missing text
// reads as classical. Called only for the three pages that have a split name.
void ReadSplit(TSQLiteDatabase& db, MainPage page, PageSplit& split) {
    const SplitNames names = NamesOf(page);
    split.threeColumns = ReadParameter(db, names.split) == kThreeColumns;
    split.left = ReadIntParameter(db, names.left, split.left);
    split.right = ReadIntParameter(db, names.right, split.right);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 2.6 gives 3.
int RoundHalfToEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        return static_cast<int>(lower) + 1;
    return static_cast<int>(lower);
}

} // namespace

// Null for Search and Links, which hold no `PageSplit`.
const PageSplit* LayoutParameters::SplitOf(MainPage page) const {
    switch (page) {
    case MainPage::Feeds:
        return &feeds;
    case MainPage::Folders:
        return &folders;
    case MainPage::NewsBins:
        return &newsBins;
    case MainPage::Search:
    case MainPage::Links:
        break;
    }
    return nullptr;
}

LayoutParameters ReadLayoutParameters(TSQLiteDatabase& db) {
    // Start from the seed values: they are what a value that is not a number falls back to.
    LayoutParameters layout;
    ReadColumns(db, kFeedListColumns, layout.columns.feedList);
    ReadSplit(db, MainPage::Feeds, layout.feeds);
    // Called before the folder list's columns are read.
    EnsureFoldersColumn3Parameter(db);
    ReadColumns(db, kFolderListColumns, layout.columns.folderList);
    ReadSplit(db, MainPage::Folders, layout.folders);
    // Read one by one, since Search has dividers but no `PageSplit` to read into.
    layout.searchLeft = ReadIntParameter(db, "SEARCH_LEFT_SPLITTER", layout.searchLeft);
    layout.searchRight = ReadIntParameter(db, "SEARCH_RIGHT_SPLITTER", layout.searchRight);
    ReadColumns(db, kLinksColumns, layout.columns.linksList);
    ReadColumns(db, kNewsBinListColumns, layout.columns.newsBinList);
    ReadSplit(db, MainPage::NewsBins, layout.newsBins);
    return layout;
}

void SaveSplitMode(TSQLiteDatabase& db, MainPage page, bool threeColumns) {
    const SplitNames names = NamesOf(page);
    if (names.split != nullptr)
        WriteParameter(db, names.split, threeColumns ? kThreeColumns : kClassical);
}

void SaveDivider(TSQLiteDatabase& db, MainPage page, DividerSide side, int pixels) {
    const SplitNames names = NamesOf(page);
    // For Links both names are null, so nothing is written.
    const char* name = side == DividerSide::Left ? names.left : names.right;
    if (name != nullptr)
        WriteParameter(db, name, pixels);
}

void SaveListColumnWidths(TSQLiteDatabase& db, const ListColumnWidths& widths) {
    WriteColumns(db, kFeedListColumns, widths.feedList);
    WriteColumns(db, kFolderListColumns, widths.folderList);
    WriteColumns(db, kLinksColumns, widths.linksList);
    WriteColumns(db, kNewsBinListColumns, widths.newsBinList);
}

std::array<int, 4> StatusPanelWidths(int barWidth) {
    constexpr int kPercent[] = {25, 30, 30, 15};
    // Fifteen pixels are held back, and a bar of 15 or fewer gives four zeros. Example: a width of
    // 415 leaves 400, giving 100, 120, 120 and 60. A width of 25 leaves 10, giving 2.5 → 2, 3, 3
    // and 1.5 → 2.
    const int usable = barWidth > 15 ? barWidth - 15 : 0;
    std::array<int, 4> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = RoundHalfToEven(static_cast<double>(usable) * kPercent[i] / 100.0);
    return widths;
}
