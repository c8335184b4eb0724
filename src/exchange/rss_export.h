#pragma once

#include "exchange/exchange_progress.h"

#include <QDate>

#include <vector>

class TSQLiteDatabase;

/// Which items of a feed go into the RSS file.
struct RssExportChoice {
    enum class Kind { AllItems, DateRange, SelectedItems };
    Kind kind = Kind::AllItems;
    /// DateRange: whole days, both included; a From later than To gives no items.
    QDate from, to;
    /// SelectedItems: in list order; ids that are gone or belong to another feed are skipped.
    std::vector<int> itemIds;
};

/// Writes the feed's channel fields and the chosen items to an RSS 2.0 file at `path`, replacing
/// any file of that name only once the whole document is written. Items of all and of a date
/// range come oldest first. Each item holds pubDate, title, link, description, author,
/// comments and source (with its url), every one written also when empty; a timestamp that is
/// not a valid date gives an empty pubDate. The document is well-formed whatever the stored
/// texts hold (see AppendXmlText). A feed id that names no feed gives an error. Only reads the
/// database.
ExportResult ExportFeedToRss(TSQLiteDatabase& db, int feedId, const RssExportChoice& choice,
                             const QString& path, const ExchangeProgress& progress = {});
