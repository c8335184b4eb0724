#include "organise/search_index.h"

#include "core/text_helpers.h"
#include "organise/parallel_scan.h"
#include "organise/search_literals.h"
#include "store/item_search_index.h"
#include "store/mapped_reads.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Of the items in `above` to `upTo`, about the share that holds `quotedTrigram`, from where
/// its first 256 lie: the index gives its items in id order, so this reads a page or two of
/// it where counting them all would read it whole (a common trigram's list, as long as the
/// lookup it is meant to spare). Assumes a trigram spread alike over the ids; a wrong guess
/// costs time, never results.
double TrigramShare(TSQLiteDatabase& db, const QString& quotedTrigram, int above, int upTo) {
    constexpr int kSample = 256;
    const TSQLiteTable row =
        db.Query("SELECT count(*), coalesce(max(rowid), 0) FROM (SELECT rowid FROM items_search "
                 "WHERE items_search MATCH ?1 AND rowid > ?2 AND rowid <= ?3 ORDER BY rowid "
                 "LIMIT ?4)",
                 {quotedTrigram, above, upTo, kSample});
    const int found = row.IntegerField(0);
    const int span = found < kSample ? upTo - above : row.IntegerField(1) - above;
    return span <= 0 ? 0.0 : static_cast<double>(found) / span;
}

/// The ids the index names in `above` to `upTo` for `query`, with the items whose texts hold
/// a NUL (the index stops reading a text there, so they are candidates whatever they hold) and
/// every item above `upTo` up to `highest` (new, not indexed yet), ascending.
std::vector<int> Candidates(TSQLiteDatabase& db, const QString& query, int above, int upTo,
                            int highest) {
    // Three lists each in id order, merged here: a UNION would sort them all again.
    std::vector<int> ids;
    const auto into = [](std::vector<int>& list) {
        return [&list](const TSQLiteRow& row) {
            list.push_back(row.IntegerField(0));
        };
    };
    db.ForEachRow("SELECT rowid FROM items_search WHERE items_search MATCH ? AND rowid > ? AND "
                  "rowid <= ? ORDER BY rowid",
                  {query, above, upTo}, into(ids));
    std::vector<int> withNul;
    db.ForEachRow("SELECT item_id FROM items_search_nul WHERE item_id > ? AND item_id <= ? ORDER "
                  "BY item_id",
                  {above, upTo}, into(withNul));
    if (!withNul.empty()) {
        std::vector<int> merged;
        merged.reserve(ids.size() + withNul.size());
        std::set_union(ids.begin(), ids.end(), withNul.begin(), withNul.end(),
                       std::back_inserter(merged));
        ids = std::move(merged);
    }
    db.ForEachRow("SELECT item_id FROM items WHERE item_id > ? AND item_id <= ? ORDER BY item_id",
                  {upTo, highest}, into(ids));
    return ids;
}

} // namespace

std::optional<SearchSummary> RunIndexedSearch(TSQLiteDatabase& db, const SearchRequest& request,
                                              const QRegularExpression& pattern,
                                              const SearchControl& control, int highestItemId) {
    if (!request.useIndex || !SearchIndexSupported() || !db.HasTable("items_search_state"))
        return std::nullopt;
    if (!TrigramQueryFor(pattern, {SearchIndexFoldsAsciiLookalikes()}))
        return std::nullopt;
    // Candidates lie scattered over the file, one page each: read through a mapping of the
    // file, they come straight from the system's file cache, where through the page cache each
    // would be copied by a call of its own (a common word: half the time). The connection's
    // own setting is back when the search ends.
    const MappedReads mapped(db);
    // The mark, the scan below it and the candidates above it come from one snapshot, or a
    // build moving the mark in between could make items fall between the two.
    std::unique_ptr<TransactionGuard> snapshot;
    if (!db.InTransaction())
        snapshot = std::make_unique<TransactionGuard>(db);
    const SearchIndexState state = ReadSearchIndexState(db);
    const int above = state.unindexedUpTo;
    const int upTo = std::min(state.indexedUpTo, highestItemId);
    // Mostly new items the index does not hold yet (a first check into a new database): the
    // scan reads them faster than lookups one by one.
    if (!state.present || upTo <= above || highestItemId - upTo > upTo - above)
        return std::nullopt;
    // Every candidate is tested anyway, so the index is asked only for the rarest trigrams of
    // each sequence: a common one would cost a long list for the same candidates.
    const TrigramChoice choice{[&db, above, upTo](const QString& trigram) {
                                   return TrigramShare(db, trigram, above, upTo);
                               },
                               2};
    const std::optional<QString> query =
        TrigramQueryFor(pattern, {SearchIndexFoldsAsciiLookalikes()}, choice);
    if (!query)
        return std::nullopt;

    SearchSummary summary;
    summary.highestItemId = highestItemId;
    if (above > 0) {
        // Below the mark there is no index to ask: those items are scanned, and come first.
        const SearchSummary scanned = RunSearch(db, request, control, above);
        summary.hits = scanned.hits;
        summary.stopped = scanned.stopped;
    }
    if (!summary.stopped) {
        const std::vector<int> candidates = Candidates(db, *query, above, upTo, highestItemId);
        const SearchSummary tested =
            TestCandidateItems(db, request, pattern, control, candidates, highestItemId,
                               request.threads > 0 ? request.threads : ScanWorkerCount());
        summary.hits += tested.hits;
        summary.stopped = tested.stopped;
    }
    if (snapshot)
        snapshot->commit();
    return summary;
}
