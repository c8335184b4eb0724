#pragma once

#include "core/size_scale.h"

#include <string>
#include <string_view>
#include <vector>

class TSQLiteDatabase;

/// Fills an empty database: parameters, the eight original tables, six groups, fifteen feeds.
/// The built-in pane sizes and column widths are written scaled by `scale`.
void CreateDatabase(TSQLiteDatabase& db, const SizeScale& scale = {});

/// Adds what later versions introduced (links list, news bins); safe to run on every start.
/// Sizes it adds are scaled by `scale`.
void UpgradeDatabase(TSQLiteDatabase& db, const SizeScale& scale = {});

/// The connection settings applied at every start, before creation or upgrade.
void ApplyStartupPragmas(TSQLiteDatabase& db);

/// What start-up does with a freshly opened connection: pragmas, creation when the file holds
/// no parameters table yet, upgrade, and the late FOLDERS_LIST_COLUMN_3 parameter. Sizes
/// written here for the first time are scaled by `scale`; stored ones are left alone. A
/// failure is raised as "Failed to open database \"PATH\" : " and a plain reason.
void PrepareDatabase(TSQLiteDatabase& db, const SizeScale& scale = {});
/// The same steps, failures raised as they come.
void PrepareOpenedDatabase(TSQLiteDatabase& db, const SizeScale& scale = {});

/// Inserts FOLDERS_LIST_COLUMN_3 (50 pixels, scaled) when an older file lacks it.
void EnsureFoldersColumn3Parameter(TSQLiteDatabase& db, const SizeScale& scale = {});

/// Value of a layout parameter; throws "Table is at End of File" when its row is missing.
[[nodiscard]] std::string ReadParameter(TSQLiteDatabase& db, std::string_view name);
/// Decimal parameter; a value that is not a number reads as `fallback`.
[[nodiscard]] int ReadIntParameter(TSQLiteDatabase& db, std::string_view name, int fallback);
void WriteParameter(TSQLiteDatabase& db, std::string_view name, std::string_view value);
void WriteParameter(TSQLiteDatabase& db, std::string_view name, int value);

/// The twelve tables a prepared database holds, in creation order.
inline constexpr const char* kPersistentTables[] = {
    "nimbreldbinfo",   "groups",       "feeds",        "items",
    "folders",         "foldersrules", "foldersitems", "downloadpagequeue",
    "foldersaddqueue", "linkstoopen",  "newsbins",     "newsbinsitems"};

struct TableRowCount {
    std::string table;
    int rows;
};
/// Every table of the main schema in creation order with its number of rows; a virtual table
/// (the search index, which cannot be counted without content of its own) is left out, its
/// storage tables are listed.
[[nodiscard]] std::vector<TableRowCount> TableRowCounts(TSQLiteDatabase& db);

/// Indexes for the lookups the workers and lists make per item (a feed's newest items, the
/// folder queue's head, a folder's copies). They change no result, only how fast it comes.
void EnsureIndexes(TSQLiteDatabase& db);

/// The table `feed_http_cache` (what checks of a feed's address taught us: validators, a
/// permanent redirect seen, a server's Retry-After) and the triggers that forget a feed's row
/// when its address changes or the feed is deleted.
void EnsureFeedHttpCache(TSQLiteDatabase& db);
