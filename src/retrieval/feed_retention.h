#pragma once

#include "store/sqlite_database.h"

#include <QDateTime>

#include <string>
#include <string_view>
#include <vector>

/// How many of a feed's items outlive a check (the feed's keep columns). Unread and coloured
/// items are always kept.
struct Retention {
    bool keepAll = true;
    /// When above 0: read, uncoloured items dated more than this many days ago go.
    int lastDays = 0;
    /// When above 0: read, uncoloured items that are not among the newest this many go.
    int lastMessages = 0;

    friend bool operator==(const Retention&, const Retention&) = default;
};

/// The feed's stored choice; a NULL keep_all (rows written before these columns were used)
/// keeps everything.
[[nodiscard]] Retention ReadRetention(TSQLiteDatabase& db, int feedId);

/// The keys of the duplicate rule of the feed items that `condition` (an SQL condition on
/// `items`, its values bound) selects: what a removed item is remembered by.
[[nodiscard]] std::vector<std::string> RemovedItemKeysOf(TSQLiteDatabase& db,
                                                         const std::string& condition,
                                                         const std::vector<SqlValue>& values);
/// Remembers removed items of the feed by those keys, so a later check does not store them
/// again while the document still holds them; the oldest are forgotten beyond a few thousand
/// per feed. Runs inside the caller's transaction.
void RememberRemovedItems(TSQLiteDatabase& db, int feedId, const std::vector<std::string>& keys);

/// Removes what the feed's retention lets go, in one transaction with the feed's counters,
/// which are recounted from its rows. Each removed item is remembered by the keys of the
/// duplicate rule, so the next check does not store it again while the document still holds
/// it. `now` dates the day limit. Returns how many items were removed.
int ApplyRetention(TSQLiteDatabase& db, int feedId, const QDateTime& now);
