#pragma once

#include "sync/greader_client.h"
#include "sync/greader_types.h"
#include "sync/sync_store.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TSQLiteDatabase;

/// Runs one database step. The command line runs it in place; the window runs it on the main
/// thread (`CallOnMainThread`) while the sync's network work stays on its own thread. Each step
/// is short: one transaction of the store's.
using SyncDatabaseStep = std::function<void(const std::function<void(TSQLiteDatabase&)>&)>;

/// The limits of a sync.
struct SyncLimits {
    /// A feed's first pull takes what the server fetched in these last days, at most this many
    /// items.
    int firstSyncDays = 30;
    int firstSyncItemsPerFeed = 1000;
    /// Items per `stream/contents` answer.
    int pageSize = 500;
    /// Ids per `stream/items/ids` answer, and the most ids of one state pulled in all.
    int idPageSize = 10000;
    int mostStateIds = 200000;
    /// Queued changes read from the database at a time, and item ids per `edit-tag`.
    int queueChunk = 1000;
    std::size_t editTagBatch = 250;
};

/// What one sync did, for the status bar, the command line and the figures.
struct SyncReport {
    SyncError error; ///< kind None: the sync succeeded
    int changesSent = 0;
    /// Queued changes of items the server no longer knows: dropped, as sending them can never
    /// succeed.
    int changesDropped = 0;
    SubscriptionsApplied subscriptions;
    int itemsStored = 0;
    /// The new items of each feed that received some, in the order the feeds first did; the
    /// counts add up to `itemsStored`. The window tells them as a check's new items are told.
    struct FeedNewItems {
        int feedId = 0;
        int count = 0;
        friend bool operator==(const FeedNewItems&, const FeedNewItems&) = default;
    };
    std::vector<FeedNewItems> newItemsByFeed;
    RemoteStateApplied state;
    GreaderTraffic traffic;
    std::chrono::milliseconds elapsed{0};
};

/// One synchronisation of the database's account with its server, with `password`:
///  1. the queued local changes are sent in order, each batch cleared from the queue only once
///     the server accepted it (a failure keeps the rest queued for the next sync);
///  2. the server's labels and subscriptions become the synchronised groups and feeds;
///  3. new items are pulled: a feed seen for the first time gets its last `firstSyncDays` days,
///     at most `firstSyncItemsPerFeed` items; afterwards everything the server fetched since the
///     watermark (`ot`), newest first, all pages;
///  4. the server's unread and starred ids are applied where no local change waits;
///  5. success (with the new watermark) or the failure and its reason is recorded on the
///     account.
/// Every step may be cut short by a kill: items are known by their server ids and sent changes
/// are idempotent, so the next sync ends in the state one clean sync gives.
[[nodiscard]] SyncReport RunSync(const SyncDatabaseStep& onDatabase, const std::string& password,
                                 const GreaderConnection& connection = {},
                                 const SyncLimits& limits = {});

/// The same on the calling thread's database.
[[nodiscard]] SyncReport RunSync(TSQLiteDatabase& db, const std::string& password,
                                 const GreaderConnection& connection = {},
                                 const SyncLimits& limits = {});

/// Logs in at the first of the address's API roots (`ApiRootCandidates`) that answers as the
/// API and makes it the database's account. The password is not kept. On failure the database
/// is left as it was and the error is the first root's, or the one that refused the login.
[[nodiscard]] SyncError SyncLogin(TSQLiteDatabase& db, const std::string& typedAddress,
                                  const std::string& user, const std::string& password,
                                  const GreaderConnection& connection = {},
                                  SyncAccount* account = nullptr);

/// Subscribes the account's server to `feedUrl`, filed under `label` when it is not empty, then
/// syncs so the new feed and its items arrive here as the server has them. A refusal (an
/// address the server cannot read) changes nothing here.
[[nodiscard]] SyncReport SubscribeOnServer(TSQLiteDatabase& db, const std::string& password,
                                           const std::string& feedUrl, const std::string& label,
                                           const GreaderConnection& connection = {},
                                           const SyncLimits& limits = {});

/// The key the account's password is kept under in the desktop's secret store.
[[nodiscard]] std::string SyncSecretKey(const SyncAccount& account);
