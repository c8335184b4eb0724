#pragma once

#include "organise/search.h"

#include <QRegularExpression>

#include <optional>

class TSQLiteDatabase;

/// Runs a search through the trigram index (`store/item_search_index.h`) when it can serve
/// it: the index is there, covers most items up to `highestItemId`, and `TrigramQueryFor` finds
/// literals in `pattern` (built from `request` by `BuildSearchPattern`). Items the index does
/// not cover yet are tested all: those up to its low mark are scanned first by `RunSearch`,
/// those above its high mark (new, not indexed yet) are candidates. The index is asked for the
/// rarest trigrams of the pattern's literals, and the candidates it names between the marks,
/// with the new items, are tested exactly as the scan tests every item (`TestCandidateItems`: on
/// one thread per core, or `request.threads`), so hits, their order and the callbacks are those of
/// the scan. `keepGoing` is called for each candidate only. The mark and the candidates come
/// from one snapshot: one read transaction unless `db` is in a transaction already (the
/// threads testing the candidates read snapshots of their own, as the parallel scan does). Returns
/// nothing, having read nothing, when the index cannot serve; the caller scans then.
[[nodiscard]] std::optional<SearchSummary> RunIndexedSearch(TSQLiteDatabase& db,
                                                            const SearchRequest& request,
                                                            const QRegularExpression& pattern,
                                                            const SearchControl& control,
                                                            int highestItemId);
