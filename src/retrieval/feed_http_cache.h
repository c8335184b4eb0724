#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

class TSQLiteDatabase;

/// What the last checks of a feed's address taught us, kept in the table `feed_http_cache`
/// (one row per feed, created at start-up). A change of the feed's address, wherever it is
/// made, forgets the row: a trigger on feeds.xml_url sees to that.
struct FeedHttpCache {
    /// Validators of the last document downloaded.
    std::string etag;
    std::string lastModified;
    /// Whether that document's items are stored: only then may a 304 stand for it.
    bool documentStored = false;
    /// The permanent redirect seen on the last checks in a row, and how many checks saw it.
    std::string redirectTarget;
    int redirectCount = 0;
    /// Seconds since the epoch before which the server asked not to be asked again; 0: none.
    std::int64_t retryNotBefore = 0;
};

/// The feed's row; defaults when it has none.
[[nodiscard]] FeedHttpCache ReadFeedHttpCache(TSQLiteDatabase& db, int feedId);

/// The validators of a document just downloaded, not yet stored as items.
void RememberValidators(TSQLiteDatabase& db, int feedId, const std::string& etag,
                        const std::string& lastModified);
/// The downloaded document's items are stored: its validators may be sent from now on.
void ConfirmValidators(TSQLiteDatabase& db, int feedId);

void RememberRetryAfter(TSQLiteDatabase& db, int feedId, std::int64_t notBefore);
/// The feeds that asked not to be asked again before a time later than `now` (epoch seconds).
[[nodiscard]] std::unordered_set<int> FeedsAskedToWait(TSQLiteDatabase& db, std::int64_t now);

/// How many checks in a row must meet the same permanent redirect before the address moves.
inline constexpr int kChecksBeforeMoving = 3;

/// Counts a check that reached a document or a 304. `permanentTarget` is where its first
/// answer redirected permanently, empty when it did not. On the third check in a row with the
/// same target the feed's xml_url becomes that target, unless another feed already has it;
/// returns the new address then.
std::optional<std::string> NoteCheckRedirect(TSQLiteDatabase& db, int feedId,
                                             const std::string& permanentTarget);
