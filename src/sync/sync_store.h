#pragma once

#include "sync/greader_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class TSQLiteDatabase;

// The database side of a synchronisation: the account, what the server's lists become here,
// and the queue of local changes (tables and triggers in store/sync_tables.h). Each function
// is one short step in a transaction of its own, run on the main thread; none talks to the
// network.

/// The account as stored.
struct SyncAccountRow {
    SyncAccount account;
    int intervalMinutes = 15;
    std::int64_t lastSyncSecs = 0;    ///< last sync that succeeded; 0 for never
    std::int64_t lastAttemptSecs = 0; ///< last sync tried; 0 for never
    std::string lastError;            ///< why the last attempt failed; empty when it did not
    /// The newest crawl time pulled (milliseconds); 0 before the first sync.
    std::int64_t watermarkMsec = 0;
};

inline constexpr int kDefaultSyncIntervalMinutes = 15;

[[nodiscard]] std::optional<SyncAccountRow> LoadSyncAccount(TSQLiteDatabase& db);
/// Makes `account` the database's account (creating the tables). Another server or user than
/// the stored one starts over: the maps, the watermark and the queue of the old account go
/// (its feeds stay, as the program's own), since its ids mean nothing to the new server.
void SaveSyncAccount(TSQLiteDatabase& db, const SyncAccount& account,
                     int intervalMinutes = kDefaultSyncIntervalMinutes);
void SetSyncInterval(TSQLiteDatabase& db, int minutes);
/// Forgets the account, its maps and its queue; its feeds and items stay as the program's own,
/// checked by it again.
void RemoveSyncAccount(TSQLiteDatabase& db);
void RecordSyncSuccess(TSQLiteDatabase& db, std::int64_t whenSecs, std::int64_t watermarkMsec);
/// Keeps the watermark and the queue; the failure shows with the account.
void RecordSyncFailure(TSQLiteDatabase& db, std::int64_t whenSecs, const std::string& message);

/// What the feed list shows of the last sync: its synchronised feeds are marked as a failed
/// check marks a feed, with the reason the last sync failed, until a sync succeeds.
struct SyncFeedMarks {
    std::vector<int> feedIds; ///< every synchronised feed, in id order
    std::string failure;      ///< empty when the last sync succeeded or none was tried
};
/// The marks the account's last sync leaves; none without an account.
[[nodiscard]] SyncFeedMarks LastSyncMarks(TSQLiteDatabase& db);

/// A queued local change and its queue row.
struct QueuedChange {
    std::int64_t rowId = 0;
    StateChange change;
};
/// The oldest `limit` changes not yet sent, oldest first.
[[nodiscard]] std::vector<QueuedChange> PendingSyncChanges(TSQLiteDatabase& db, int limit);
/// Removes the rows the server accepted (or refused for good).
void ForgetSyncChanges(TSQLiteDatabase& db, std::span<const std::int64_t> rowIds);

/// What applying the server's subscriptions changed here.
struct SubscriptionsApplied {
    std::vector<int> feedsAdded;   ///< new feeds, and local feeds of the same address taken over
    std::vector<int> feedsChanged; ///< title, address or group changed
    std::vector<int> feedsRemoved; ///< no longer on the server: deleted with their items
    int groupsAdded = 0;
    int groupsRemoved = 0;
    [[nodiscard]] bool Any() const {
        return !feedsAdded.empty() || !feedsChanged.empty() || !feedsRemoved.empty() ||
               groupsAdded > 0 || groupsRemoved > 0;
    }
};
/// Makes the synchronised feeds and groups what the server lists: a label is a group of that
/// name (a local group of that title is taken over), a subscription a feed in the group of its
/// first label (none: under all feeds; a local feed of the same address is taken over); titles,
/// addresses and groups follow the server; synchronised feeds and groups the server no longer
/// has are deleted (a group only when no feed is left in it, else it is the program's own).
/// Local-only feeds are left as they are. Running it twice changes nothing the second time.
SubscriptionsApplied ApplyRemoteSubscriptions(TSQLiteDatabase& db,
                                              std::span<const RemoteLabel> labels,
                                              std::span<const RemoteSubscription> subscriptions);

/// What storing one page of a stream did.
struct RemoteItemsStored {
    int feedId = 0;    ///< 0 when the stream is no synchronised feed here
    int stored = 0;    ///< new item rows
    int known = 0;     ///< already here under their server id
    int duplicate = 0; ///< left out by the duplicate rule
    /// Of those, rows stored here before (by a check of the feed before the server took it
    /// over) that are now known by the server's id.
    int linked = 0;
};
/// Stores the items of stream `streamId` (a "feed/…" of a synchronised feed) as a check stores
/// a document's: the same duplicate rule, folder-rule queue rows and counts; each new row is
/// mapped to its server id with the crawl time, and takes the server's read and starred state
/// without queueing it. Items already mapped are skipped. An item the duplicate rule takes for
/// a row not yet mapped is mapped to that row, so later marks reach it and a later pull knows
/// it; the two states meet as a reader expects: read on either side is read, starred on either
/// side starred, and what the server lacks is queued for it. Also records the feed as checked
/// now.
RemoteItemsStored StoreRemoteItems(TSQLiteDatabase& db, const std::string& streamId,
                                   std::span<const RemoteItem> items);

/// What applying the server's read and starred state changed.
struct RemoteStateApplied {
    std::vector<int> readItems, unreadItems, starredItems, unstarredItems;
    std::vector<int> feeds; ///< whose counts changed
    [[nodiscard]] int Changed() const {
        return static_cast<int>(readItems.size() + unreadItems.size() + starredItems.size() +
                                unstarredItems.size());
    }
};
/// Applies the server's state to the mapped items, without queueing it: an item in `unread` is
/// unread, one in `starred` starred (the Red colour). When a set is complete, a mapped item
/// absent from it is read, respectively loses the Red colour; when it was cut at a limit,
/// absence says nothing. An item with a change still queued keeps its local state (that
/// change is newer than what the server knew), and so does an item a queued "mark stream
/// read" covers.
RemoteStateApplied ApplyRemoteReadState(TSQLiteDatabase& db,
                                        const std::unordered_set<std::int64_t>& unread,
                                        bool unreadComplete,
                                        const std::unordered_set<std::int64_t>& starred,
                                        bool starredComplete);

/// The server's stream id of a synchronised feed; nothing for a local one.
[[nodiscard]] std::optional<std::string> StreamIdOfFeed(TSQLiteDatabase& db, int feedId);
/// The label name of a synchronised group; nothing for a local one.
[[nodiscard]] std::optional<std::string> LabelOfGroup(TSQLiteDatabase& db, int groupId);
/// The server item id of a synchronised item; nothing for a local one.
[[nodiscard]] std::optional<std::int64_t> ServerIdOfItem(TSQLiteDatabase& db, int itemId);
