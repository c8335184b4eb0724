#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

class TSQLiteDatabase;

// The tables of a synchronisation account (one per database), made when an account is first
// set up, so a file that never had one is the file earlier versions made:
//   sync_account  the server, the user, the interval, the last sync and the last attempt
//                 (seconds since the epoch) and its failure, the watermark of what was pulled
//                 (the server's newest crawl time, milliseconds); `applying` is 1 only inside a transaction that
//                 applies the server's state, so the triggers below do not send it back
//   sync_feeds    feed_id <-> the server's stream id ("feed/…")
//   sync_groups   group_id <-> the name of the server's label
//   sync_items    item_id <-> the server's 64-bit item id, with the time (milliseconds) the
//                 server took the item in
//   sync_changes  the local changes not yet sent, in the order they were made
// Triggers on `items` queue a change whenever an item the server knows is marked read or
// unread, or gets or loses the starred colour, in the very statement that changes it: the
// change and its queue row commit together, so no exit or kill loses one, and every copy of
// the program (window, command line, older ones) queues alike. Further triggers forget the
// map rows of deleted items, feeds and groups; queued changes keep their server id, so a
// read mark on an item deleted before the sync still reaches the server.

/// The colour that stands for the server's "starred" state: the Red mark.
inline constexpr int kStarredItemColor = 255;

/// The kinds of queued change, as stored in `sync_changes.kind` (the protocol's numbers).
namespace sync_change {
inline constexpr int kRead = 1;
inline constexpr int kUnread = 2;
inline constexpr int kStar = 3;
inline constexpr int kUnstar = 4;
/// Everything of a stream (`stream_id`) the server took in up to `older_than_usec` is read.
inline constexpr int kMarkStreamRead = 5;
} // namespace sync_change

/// Creates the tables, indexes and triggers when missing.
void EnsureSyncTables(TSQLiteDatabase& db);

/// Whether the database holds an account.
[[nodiscard]] bool HasSyncAccount(TSQLiteDatabase& db);

/// The feeds whose items come from the server; the program's own workers leave them alone.
/// None without an account.
[[nodiscard]] std::unordered_set<int> SynchronisedFeeds(TSQLiteDatabase& db);
[[nodiscard]] bool IsSynchronisedFeed(TSQLiteDatabase& db, int feedId);

/// Runs `change` inside the caller's open transaction without queueing what it does to items
/// (the server's own state being applied, or a change queued another way). The flag is a row
/// of the file, set and cleared inside that one write transaction, so no other connection
/// ever sees it set, and a failure's rollback or a kill clears it.
void RunWithoutSyncQueue(TSQLiteDatabase& db, const std::function<void()>& change);

/// Call inside the transaction that marks every item of `feedId` read, before the update: for
/// a synchronised feed queues one "mark all as read" of its stream up to the newest item the
/// server gave us (so what the server took in since stays unread) and returns true; the caller
/// then marks the rows inside RunWithoutSyncQueue. False, and nothing queued, for other feeds.
bool QueueFeedMarkedRead(TSQLiteDatabase& db, int feedId);
