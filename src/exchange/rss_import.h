#pragma once

#include "exchange/exchange_progress.h"

#include <QString>

#include <string_view>

class TSQLiteDatabase;

struct RssImportResult {
    int stored = 0;
    int duplicates = 0; ///< items the feed already held, by the duplicate rule of checks
    bool cancelled = false;
    QString error; ///< empty on success
};

/// Files larger than this are refused before they are read.
inline constexpr qint64 kMaxRssFileBytes = 256LL * 1024 * 1024;

/// Stores an RSS, RDF or Atom document into the feed `feedId` exactly as a check stores a
/// downloaded one: the same charset detection, parser, channel update and duplicate rule,
/// items without a date stamped now and queued for the folder rules. Items go in steps of
/// their own transaction with `progress` called after each; a cancel keeps the steps done,
/// counts right. A document the parser cannot use stores nothing and gives an error, as does
/// a feed id that names no feed.
RssImportResult ImportRssDocument(TSQLiteDatabase& db, int feedId, std::string_view document,
                                  const ExchangeProgress& progress = {});

/// Reads the file at `path` and imports it as above.
RssImportResult ImportRssFile(TSQLiteDatabase& db, int feedId, const QString& path,
                              const ExchangeProgress& progress = {});

/// What an import did, as the interface says it: "2 new items, 3 already present."
[[nodiscard]] QString RssImportSummary(const RssImportResult& result);
