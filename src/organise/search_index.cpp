#include "organise/search_index.h"

#include "core/text_helpers.h"
#include "organise/search_literals.h"
#include "store/item_search_index.h"
#include "store/mapped_reads.h"
#include "store/sqlite_database.h"

#include <memory>
#include <string>

namespace {

/// Thrown from inside the row loop to end the query when the caller asks to stop.
struct StopCandidates {};

/// Reads the candidates the index names above its mark, in ascending id, and tests each as the
/// scan tests every item.
void TestCandidates(TSQLiteDatabase& db, const SearchRequest& request,
                    const QRegularExpression& pattern, const SearchControl& control,
                    const QString& query, int above, int upTo, SearchSummary& summary) {
    const auto found = [&pattern](std::string_view text) {
        return pattern.match(DecodeUtf8(text)).hasMatch();
    };
    // Items with a NUL in a text are candidates whatever they hold: the index stops reading a
    // text there. There are rarely any; without them the index leads the query (CROSS JOIN
    // keeps it outside) and gives its rows in rowid order as it finds them.
    const bool withNul =
        db.Query("SELECT EXISTS (SELECT 1 FROM items_search_nul WHERE item_id > ? AND item_id "
                 "<= ?)",
                 {above, upTo})
            .IntegerField(0) != 0;
    const char* const indexed =
        "SELECT i.item_id, i.feed_id, i.timestamp, i.title, i.description, i.author, i.read "
        "FROM items_search CROSS JOIN items AS i ON i.item_id = items_search.rowid WHERE "
        "items_search MATCH ?1 AND items_search.rowid > ?2 AND items_search.rowid <= ?3 "
        "ORDER BY items_search.rowid";
    const char* const indexedAndNul =
        "SELECT item_id, feed_id, timestamp, title, description, author, read FROM items WHERE "
        "item_id IN (SELECT rowid FROM items_search WHERE items_search MATCH ?1 AND rowid > ?2 "
        "AND rowid <= ?3 UNION SELECT item_id FROM items_search_nul WHERE item_id > ?2 AND "
        "item_id <= ?3) ORDER BY item_id";
    try {
        db.ForEachRow(
            withNul ? indexedAndNul : indexed, {query, above, upTo}, [&](const TSQLiteRow& row) {
                const int itemId = row.IntegerField(0);
                if (control.keepGoing && !control.keepGoing(itemId))
                    throw StopCandidates{};
                const int feedId = row.IntegerField(1);
                if (request.feeds.count(feedId) == 0)
                    return;
                const bool hit = (request.scopeTitle && found(row.TextView(3))) ||
                                 (request.scopeDescription && found(row.TextView(4))) ||
                                 (request.scopeAuthor && found(row.TextView(5)));
                if (!hit)
                    return;
                ++summary.hits;
                if (control.onHit)
                    control.onHit(SearchHit{itemId, feedId, DecodeUtf8(row.TextView(2)),
                                            DecodeUtf8(row.TextView(3)),
                                            DecodeUtf8(row.TextView(5)), row.IntegerField(6)});
            });
    } catch (const StopCandidates&) {
        summary.stopped = true;
    }
}

} // namespace

std::optional<SearchSummary> RunIndexedSearch(TSQLiteDatabase& db, const SearchRequest& request,
                                              const QRegularExpression& pattern,
                                              const SearchControl& control, int highestItemId) {
    if (!request.useIndex || !SearchIndexSupported() || !db.HasTable("items_search_state"))
        return std::nullopt;
    const std::optional<QString> query =
        TrigramQueryFor(pattern, {SearchIndexFoldsAsciiLookalikes()});
    if (!query)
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
    if (!state.present || state.unindexedUpTo >= highestItemId)
        return std::nullopt;

    SearchSummary summary;
    summary.highestItemId = highestItemId;
    if (state.unindexedUpTo > 0) {
        // Below the mark there is no index to ask: those items are scanned, and come first.
        const SearchSummary scanned = RunSearch(db, request, control, state.unindexedUpTo);
        summary.hits = scanned.hits;
        summary.stopped = scanned.stopped;
    }
    if (!summary.stopped)
        TestCandidates(db, request, pattern, control, *query, state.unindexedUpTo, highestItemId,
                       summary);
    if (snapshot)
        snapshot->commit();
    return summary;
}
