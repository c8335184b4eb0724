/*
 * Reads and updates each feed's row of feed_http_cache, which holds the validators for conditional
 * requests, the Retry-After time and a count of checks in a row that met the same permanent
 * redirect. Writers that may meet a feed without a row first insert a default row with EnsureRow,
 * then update it, both inside one transaction. RememberValidators clears document_stored and only
 * ConfirmValidators sets it, so a caller stores a document's items between the two calls.
 * NoteCheckRedirect counts matching redirects and, at kChecksBeforeMoving, rewrites the feed's
 * xml_url instead of its cache row.
 */
#include "retrieval/feed_http_cache.h"

#include "store/sqlite_database.h"

#include <charconv>

namespace {

// INSERT OR IGNORE leaves an existing row untouched, so the UPDATE that follows always has exactly
// one row to change.
void EnsureRow(TSQLiteDatabase& db, int feedId) {
    db.Execute("INSERT OR IGNORE INTO feed_http_cache (feed_id) VALUES (?)", {feedId});
}

} // namespace

// With no row the callback never runs and every field keeps its default.
FeedHttpCache ReadFeedHttpCache(TSQLiteDatabase& db, int feedId) {
    FeedHttpCache cache;
    db.ForEachRow("SELECT etag, last_modified, document_stored, redirect_target, "
                  "redirect_count, retry_not_before FROM feed_http_cache WHERE feed_id=?",
                  {feedId}, [&](const TSQLiteRow& row) {
                      cache.etag = std::string(row.TextView(0));
                      cache.lastModified = std::string(row.TextView(1));
                      // Any stored value other than 1 reads as false, so a 304 is never taken for
                      // an unstored document.
                      cache.documentStored = row.IntegerField(2) == 1;
                      cache.redirectTarget = std::string(row.TextView(3));
                      cache.redirectCount = row.IntegerField(4);
                      // Seconds since the epoch outgrow the 32-bit integer reader.
                      const std::string_view notBefore = row.TextView(5);
                      // On empty or unreadable text from_chars leaves the value as it was, so
                      // retryNotBefore stays 0.
                      std::from_chars(notBefore.data(), notBefore.data() + notBefore.size(),
                                      cache.retryNotBefore);
                  });
    return cache;
}

void RememberValidators(TSQLiteDatabase& db, int feedId, const std::string& etag,
                        const std::string& lastModified) {
    TransactionGuard transaction(db);
    EnsureRow(db, feedId);
    // The new validators are kept but marked unconfirmed until the document's items are stored.
    db.Execute("UPDATE feed_http_cache SET etag=?, last_modified=?, document_stored=0 WHERE "
               "feed_id=?",
               {etag, lastModified, feedId});
    transaction.commit();
}

void ConfirmValidators(TSQLiteDatabase& db, int feedId) {
    // There is no EnsureRow here: when the feed has no row, nothing changes.
    db.Execute("UPDATE feed_http_cache SET document_stored=1 WHERE feed_id=?", {feedId});
}

void RememberRetryAfter(TSQLiteDatabase& db, int feedId, std::int64_t notBefore) {
    TransactionGuard transaction(db);
    EnsureRow(db, feedId);
    db.Execute("UPDATE feed_http_cache SET retry_not_before=? WHERE feed_id=?",
               {notBefore, feedId});
    transaction.commit();
}

std::unordered_set<int> FeedsAskedToWait(TSQLiteDatabase& db, std::int64_t now) {
    std::unordered_set<int> waiting;
    // The comparison is strict, so a time equal to `now` no longer makes a feed wait, and rows
    // holding 0 never do.
    db.ForEachRow("SELECT feed_id FROM feed_http_cache WHERE retry_not_before>?", {now},
                  [&](const TSQLiteRow& row) { waiting.insert(row.IntegerField(0)); });
    return waiting;
}

std::optional<std::string> NoteCheckRedirect(TSQLiteDatabase& db, int feedId,
                                             const std::string& permanentTarget) {
    TransactionGuard transaction(db);
    // Reading inside the transaction keeps the count and the update that follows consistent.
    const FeedHttpCache cache = ReadFeedHttpCache(db, feedId);
    if (permanentTarget.empty()) {
        // A check without a redirect breaks the run; the row is written only when there was a run
        // to clear.
        if (cache.redirectCount != 0)
            db.Execute("UPDATE feed_http_cache SET redirect_target='', redirect_count=0 WHERE "
                       "feed_id=?",
                       {feedId});
        transaction.commit();
        return std::nullopt;
    }
    // The run grows only while the target stays the same: targets T, T, T give counts 1, 2, 3 and
    // move on the third check, while T, U, T restarts at 1 each time.
    const int count = cache.redirectTarget == permanentTarget ? cache.redirectCount + 1 : 1;
    std::optional<std::string> moved;
    if (count >= kChecksBeforeMoving) {
        // Two feeds of one address would be one subscription twice: the move waits until the
        // other one is gone.
        const TSQLiteTable taken = db.Query(
            "SELECT count(*) FROM feeds WHERE xml_url=? AND feed_id<>?", {permanentTarget, feedId});
        if (taken.IntegerField(0) == 0) {
            // The trigger on xml_url forgets the cache row with the old address.
            db.Execute("UPDATE feeds SET xml_url=? WHERE feed_id=?", {permanentTarget, feedId});
            moved = permanentTarget;
        }
    }
    // When the address is taken, the count keeps growing and is stored, so every later check with
    // the same target tries the move again.
    if (!moved) {
        EnsureRow(db, feedId);
        db.Execute("UPDATE feed_http_cache SET redirect_target=?, redirect_count=? WHERE "
                   "feed_id=?",
                   {permanentTarget, count, feedId});
    }
    transaction.commit();
    return moved;
}
