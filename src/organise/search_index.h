#pragma once

#include "organise/search.h"

#include <QRegularExpression>

#include <optional>

class TSQLiteDatabase;

/// Runs a search through the trigram index (`store/item_search_index.h`) when it can serve
/// it: the index is there, covers items up to `highestItemId`, and `TrigramQueryFor` finds
/// literals in `pattern` (built from `request` by `BuildSearchPattern`). Items the index does
/// not cover yet (those up to its low mark) are scanned first by `RunSearch`; then the
/// candidates the index names above the mark are read in ascending id and tested exactly as
/// the scan tests every item, so hits, their order and the callbacks are those of the scan.
/// `keepGoing` is called for each candidate only. Reads one snapshot: the whole search runs in
/// one read transaction unless `db` is in a transaction already. Returns nothing, having read
/// nothing, when the index cannot serve; the caller scans then.
[[nodiscard]] std::optional<SearchSummary> RunIndexedSearch(TSQLiteDatabase& db,
                                                            const SearchRequest& request,
                                                            const QRegularExpression& pattern,
                                                            const SearchControl& control,
                                                            int highestItemId);
