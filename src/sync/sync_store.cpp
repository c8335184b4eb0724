/*
 * Keeps the sync account, its map tables and its queue of local changes in the SQLite database,
 * and folds what the server reports into the program's own groups, feeds and items. The account
 * functions create, replace or clear the `sync_account` row. Replacing the account with another
 * server or user empties `sync_feeds`, `sync_groups`, `sync_items` and `sync_changes`.
 * `ApplyRemoteSubscriptions` maps labels and streams to groups and feeds. `StoreRemoteItems` then
 * maps server item ids to item rows, and `ApplyRemoteReadState` brings read and star marks into
 * line wherever no local change waits. Most readers return empty or `nullopt` when the sync tables
 * or the account are absent, so they can be called on a database that never synced.
 */
#include "sync/sync_store.h"

#include "core/date_helpers.h"
#include "retrieval/feed_store.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"
#include "subscriptions/feed_operations.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace {

// The queue stores a change's kind as the enum's integer and reads it back with a cast, so the
// enum and the `sync_change` constants must agree value for value.
static_assert(static_cast<int>(StateChangeKind::Read) == sync_change::kRead);
static_assert(static_cast<int>(StateChangeKind::Unread) == sync_change::kUnread);
static_assert(static_cast<int>(StateChangeKind::Star) == sync_change::kStar);
static_assert(static_cast<int>(StateChangeKind::Unstar) == sync_change::kUnstar);
static_assert(static_cast<int>(StateChangeKind::MarkStreamRead) == sync_change::kMarkStreamRead);

/// A 64-bit column: the row reader gives 32-bit integers, and SQLite writes any integer out as
/// its decimal text.
std::int64_t Int64At(const TSQLiteRow& row, int column) {
    const std::string_view text = row.TextView(column);
    std::int64_t value = 0;
    // `from_chars` leaves `value` untouched when the text holds no number, so an empty or NULL
    // column reads as 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Builds the JSON array text that the SQL below unpacks with `json_each`, e.g. {3, 17} gives
// "[3,17]". The elements follow the container's own iteration order. An empty container gives
// "[]": then `IN` matches nothing and `NOT IN` matches every row.
std::string JsonInt64Array(const auto& ids) {
    std::string json = "[";
    for (const std::int64_t id : ids) {
        // Only "[" is present before the first id, so a comma goes before every id but the first.
        if (json.size() > 1)
            json += ',';
        json += std::to_string(id);
    }
    json += ']';
    return json;
}

// Collects column 0 of every row as an int, in the query's order.
std::vector<int> IntColumn(TSQLiteDatabase& db, const std::string& sql,
                           const std::vector<SqlValue>& params) {
    std::vector<int> values;
    db.ForEachRow(sql, params,
                  [&values](const TSQLiteRow& row) { values.push_back(row.IntegerField(0)); });
    return values;
}

// Empties only the map tables and the queue. The groups, feeds and items they pointed to stay as
// local data.
void ClearAccountData(TSQLiteDatabase& db) {
    for (const char* table : {"sync_feeds", "sync_groups", "sync_items", "sync_changes"})
        db.Execute(std::string("DELETE FROM ") + table);
}

// An item keeps its local state while a change of it waits to be sent; `kinds` are the
// queue's kinds of that state, `s` the item's map row.
std::string NothingQueued(const char* kinds) {
    return std::string("NOT EXISTS (SELECT 1 FROM sync_changes c WHERE c.item_id=s.item_id AND "
                       "c.kind IN (") +
           kinds + "))";
}

// A queued "mark stream read" covers the items of its feed the server took in up to its bound.
constexpr const char* kNoStreamMarkQueued =
    "NOT EXISTS (SELECT 1 FROM sync_changes c JOIN sync_feeds f ON f.stream_id=c.stream_id JOIN "
    "items i ON i.feed_id=f.feed_id WHERE c.kind=5 AND i.item_id=s.item_id AND "
    "s.crawl_msec * 1000 <= c.older_than_usec)";

} // namespace

// Returns `nullopt` when there is no table or no row. If several rows existed, the last one read
// would win.
std::optional<SyncAccountRow> LoadSyncAccount(TSQLiteDatabase& db) {
    if (!db.HasTable("sync_account"))
        return std::nullopt;
    std::optional<SyncAccountRow> account;
    db.ForEachRow("SELECT api_root, user_name, interval_minutes, last_sync, last_attempt, "
                  "last_error, watermark FROM sync_account",
                  {}, [&account](const TSQLiteRow& row) {
                      account = SyncAccountRow{
                          .account = {std::string(row.TextView(0)), std::string(row.TextView(1))},
                          .intervalMinutes = row.IntegerField(2),
                          .lastSyncSecs = Int64At(row, 3),
                          .lastAttemptSecs = Int64At(row, 4),
                          .lastError = std::string(row.TextView(5)),
                          .watermarkMsec = Int64At(row, 6)};
                  });
    return account;
}

void SaveSyncAccount(TSQLiteDatabase& db, const SyncAccount& account, int intervalMinutes) {
    // An immediate transaction takes SQLite's write lock at once, so the comparison below and the
    // writes it leads to see the same account.
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    EnsureSyncTables(db);
    const std::optional<SyncAccountRow> stored = LoadSyncAccount(db);
    // The same root and user keep every mapping and queued change. Only the interval is updated.
    if (stored && stored->account.apiRoot == account.apiRoot &&
        stored->account.user == account.user) {
        db.Execute("UPDATE sync_account SET interval_minutes=?", {intervalMinutes});
    } else {
        // Server ids and stream ids belong to the old account, so its maps and queue go before the
        // new row is written with id 1.
        ClearAccountData(db);
        db.Execute("DELETE FROM sync_account");
        db.Execute("INSERT INTO sync_account (account_id, api_root, user_name, interval_minutes) "
                   "VALUES (1, ?, ?, ?)",
                   {account.apiRoot, account.user, intervalMinutes});
    }
    transaction.commit();
}

void SetSyncInterval(TSQLiteDatabase& db, int minutes) {
    // The interval is at least one minute: 0 or a negative value is stored as 1.
    if (db.HasTable("sync_account"))
        db.Execute("UPDATE sync_account SET interval_minutes=?", {std::max(1, minutes)});
}

void RemoveSyncAccount(TSQLiteDatabase& db) {
    if (!db.HasTable("sync_account"))
        return;
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    ClearAccountData(db);
    db.Execute("DELETE FROM sync_account");
    transaction.commit();
}

void RecordSyncSuccess(TSQLiteDatabase& db, std::int64_t whenSecs, std::int64_t watermarkMsec) {
    // `max` keeps the watermark from moving back: with 5000 stored, a success reporting 4000
    // leaves 5000.
    db.Execute("UPDATE sync_account SET last_sync=?, last_attempt=?, last_error='', "
               "watermark=max(watermark, ?)",
               {static_cast<long long>(whenSecs), static_cast<long long>(whenSecs),
                static_cast<long long>(watermarkMsec)});
}

void RecordSyncFailure(TSQLiteDatabase& db, std::int64_t whenSecs, const std::string& message) {
    // `last_sync` and the watermark stay as they were, so the next sync resumes from the last
    // success.
    db.Execute("UPDATE sync_account SET last_attempt=?, last_error=?",
               {static_cast<long long>(whenSecs), message});
}

SyncFeedMarks LastSyncMarks(TSQLiteDatabase& db) {
    SyncFeedMarks marks;
    const std::optional<SyncAccountRow> account = LoadSyncAccount(db);
    if (!account)
        return marks;
    // The failure text is empty after a success, because `RecordSyncSuccess` clears `last_error`.
    marks.failure = account->lastError;
    marks.feedIds = IntColumn(db, "SELECT feed_id FROM sync_feeds ORDER BY feed_id", {});
    return marks;
}

std::vector<QueuedChange> PendingSyncChanges(TSQLiteDatabase& db, int limit) {
    std::vector<QueuedChange> changes;
    if (!db.HasTable("sync_changes"))
        return changes;
    // Oldest first by `change_id`, at most `limit` rows. The caller clears each batch with
    // `ForgetSyncChanges` once the server accepted it, which keeps the order of sends.
    db.ForEachRow("SELECT change_id, kind, server_id, stream_id, older_than_usec FROM "
                  "sync_changes ORDER BY change_id LIMIT ?",
                  {limit}, [&changes](const TSQLiteRow& row) {
                      QueuedChange queued;
                      queued.rowId = Int64At(row, 0);
                      queued.change.kind = static_cast<StateChangeKind>(row.IntegerField(1));
                      // The queue's `server_id` becomes the change's item id. The local `item_id`
                      // column is not read here.
                      queued.change.itemId = Int64At(row, 2);
                      queued.change.streamId = std::string(row.TextView(3));
                      queued.change.olderThanUsec = Int64At(row, 4);
                      changes.push_back(std::move(queued));
                  });
    return changes;
}

void ForgetSyncChanges(TSQLiteDatabase& db, std::span<const std::int64_t> rowIds) {
    if (rowIds.empty() || !db.HasTable("sync_changes"))
        return;
    // An empty span returns before this, so no empty array is sent.
    db.Execute("DELETE FROM sync_changes WHERE change_id IN (SELECT value FROM json_each(?))",
               {JsonInt64Array(rowIds)});
}

SubscriptionsApplied ApplyRemoteSubscriptions(TSQLiteDatabase& db,
                                              std::span<const RemoteLabel> labels,
                                              std::span<const RemoteSubscription> subscriptions) {
    SubscriptionsApplied applied;
    // Everything below is one transaction, so the group, feed and map rows change together.
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    EnsureSyncTables(db);

    // Every label the server names, in its list or on a subscription.
    std::set<std::string> names;
    for (const RemoteLabel& label : labels)
        if (!label.name.empty())
            names.insert(label.name);
    // Only a subscription's first label decides its group. Its further labels are ignored here.
    for (const RemoteSubscription& subscription : subscriptions)
        if (!subscription.labels.empty() && !subscription.labels.front().empty())
            names.insert(subscription.labels.front());

    // The server's labels are matched to groups in three steps. An existing mapping wins. Failing
    // that, the lowest-numbered unmapped local group of that title is adopted. Only then is a new
    // group made and counted in `groupsAdded`.
    std::map<std::string, int> groupOf;
    for (const std::string& name : names) {
        const TSQLiteTable mapped =
            db.Query("SELECT group_id FROM sync_groups WHERE label=?", {name});
        if (mapped.RowCount() > 0) {
            groupOf[name] = mapped.IntegerField(0);
            continue;
        }
        // A group of that title the server does not know yet is taken over, not doubled.
        const TSQLiteTable local = db.Query(
            "SELECT group_id FROM groups WHERE group_title=? AND group_id NOT IN (SELECT group_id "
            "FROM sync_groups) ORDER BY group_id LIMIT 1",
            {name});
        int groupId = 0;
        if (local.RowCount() > 0) {
            groupId = local.IntegerField(0);
        } else {
            db.Execute("INSERT INTO groups (group_title, group_description, group_newspaper_style, "
                       "group_newspaper_filter) VALUES (?, '', 0, 0)",
                       {name});
            groupId = static_cast<int>(db.LastInsertId());
            ++applied.groupsAdded;
        }
        // Adopted and new groups alike get their label mapping here. The existing-mapping case
        // skipped this with `continue`.
        db.Execute("INSERT INTO sync_groups (group_id, label) VALUES (?, ?)", {groupId, name});
        groupOf[name] = groupId;
    }

    std::set<int> listed;
    for (const RemoteSubscription& subscription : subscriptions) {
        if (subscription.streamId.empty())
            continue;
        // A subscription without a label files its feed under group 0. `at` finds every non-empty
        // first label, because each was put in `names` and mapped above.
        const int groupId = subscription.labels.empty() || subscription.labels.front().empty()
                                ? 0
                                : groupOf.at(subscription.labels.front());
        const TSQLiteTable mapped = db.Query(
            "SELECT s.feed_id, f.title, f.xml_url, f.group_id FROM sync_feeds s JOIN feeds f ON "
            "f.feed_id=s.feed_id WHERE s.stream_id=?",
            {subscription.streamId});
        // A stream without a mapping first adopts a local feed of the same address. The
        // `sync_feeds` check on that feed stops two stream ids from mapping one feed row.
        if (mapped.RowCount() == 0) {
            // A local feed of the same address becomes the synchronised one.
            std::optional<int> feedId = FeedIdByAddress(db, subscription.feedUrl);
            if (feedId &&
                db.Query("SELECT 1 FROM sync_feeds WHERE feed_id=?", {*feedId}).RowCount() == 0) {
                db.Execute("UPDATE feeds SET group_id=? WHERE feed_id=?", {groupId, *feedId});
                if (!subscription.title.empty())
                    db.Execute("UPDATE feeds SET title=? WHERE feed_id=?",
                               {subscription.title, *feedId});
            } else {
                NewFeed feed;
                feed.groupId = groupId;
                feed.xmlUrl = subscription.feedUrl;
                feed.title = subscription.title.empty() ? subscription.feedUrl : subscription.title;
                // Another synchronised feed with the same address (a server listing one
                // address twice) gets a row of its own all the same.
                feedId = AddFeed(db, feed);
                // When `AddFeed` returns no id, the row is inserted directly, so every listed
                // stream gets a feed row.
                if (!feedId) {
                    db.Execute("INSERT INTO feeds (group_id, xml_url, title, items_total, "
                               "items_read, check_every, last_checked) VALUES (?, ?, ?, 0, 0, "
                               "900, '')",
                               {groupId, feed.xmlUrl, feed.title});
                    feedId = static_cast<int>(db.LastInsertId());
                }
            }
            // The server's site address fills `link` only when the feed has none, so a link
            // already there is kept.
            if (!subscription.htmlUrl.empty())
                db.Execute("UPDATE feeds SET link=? WHERE feed_id=? AND coalesce(link, '')=''",
                           {subscription.htmlUrl, *feedId});
            // Newly mapped feeds count as added even when an existing local feed was adopted.
            db.Execute("INSERT INTO sync_feeds (feed_id, stream_id) VALUES (?, ?)",
                       {*feedId, subscription.streamId});
            applied.feedsAdded.push_back(*feedId);
            listed.insert(*feedId);
            continue;
        }
        // A mapped feed takes the server's non-empty title and address and its group. Only a real
        // difference counts it in `feedsChanged`.
        const int feedId = mapped.IntegerField(0);
        listed.insert(feedId);
        bool changed = false;
        if (!subscription.title.empty() && mapped.TextField(1) != subscription.title) {
            db.Execute("UPDATE feeds SET title=? WHERE feed_id=?", {subscription.title, feedId});
            changed = true;
        }
        if (!subscription.feedUrl.empty() && mapped.TextField(2) != subscription.feedUrl) {
            db.Execute("UPDATE feeds SET xml_url=? WHERE feed_id=?",
                       {subscription.feedUrl, feedId});
            changed = true;
        }
        if (mapped.IntegerField(3) != groupId) {
            db.Execute("UPDATE feeds SET group_id=? WHERE feed_id=?", {groupId, feedId});
            changed = true;
        }
        if (changed)
            applied.feedsChanged.push_back(feedId);
    }

    // What the server no longer has goes, with its items, as a deletion in the program does.
    for (const int feedId : IntColumn(db, "SELECT feed_id FROM sync_feeds ORDER BY feed_id", {})) {
        // Only feeds mapped to a stream can be removed here, so purely local feeds are never
        // touched.
        if (listed.contains(feedId))
            continue;
        db.Execute("DELETE FROM items WHERE feed_id=?", {feedId});
        db.Execute("DELETE FROM feeds WHERE feed_id=?", {feedId});
        if (db.HasTable("removeditems"))
            db.Execute("DELETE FROM removeditems WHERE feed_id=?", {feedId});
        applied.feedsRemoved.push_back(feedId);
    }
    // The gone groups are collected first and deleted afterwards, so `sync_groups` is not changed
    // while it is being read.
    std::vector<int> goneGroups;
    db.ForEachRow("SELECT group_id, label FROM sync_groups", {}, [&](const TSQLiteRow& row) {
        if (!names.contains(std::string(row.TextView(1))))
            goneGroups.push_back(row.IntegerField(0));
    });
    // The label mapping always goes. The group row itself is deleted, and counted, only when no
    // feed is left in it.
    for (const int groupId : goneGroups) {
        db.Execute("DELETE FROM sync_groups WHERE group_id=?", {groupId});
        // A group that still holds the program's own feeds stays, as a local one.
        if (db.Query("SELECT 1 FROM feeds WHERE group_id=?", {groupId}).RowCount() == 0) {
            db.Execute("DELETE FROM groups WHERE group_id=?", {groupId});
            ++applied.groupsRemoved;
        }
    }
    transaction.commit();
    return applied;
}

// Stores one page of a stream's items. Server ids already in `sync_items` are only counted as
// `known`. The rest go through `InsertNewItems`, whose two callbacks write the server's state and
// the map row: one handles each row it inserts, the other (`linkStoredRow`) a stored row the item
// was matched to.
RemoteItemsStored StoreRemoteItems(TSQLiteDatabase& db, const std::string& streamId,
                                   std::span<const RemoteItem> items) {
    RemoteItemsStored result;
    // A stream with no mapped feed returns a result with no feed id and nothing stored.
    if (!db.HasTable("sync_feeds"))
        return result;
    const TSQLiteTable feed =
        db.Query("SELECT feed_id FROM sync_feeds WHERE stream_id=?", {streamId});
    if (feed.RowCount() == 0)
        return result;
    result.feedId = feed.IntegerField(0);

    // One query finds the page's ids already mapped, rather than one query per item.
    std::unordered_set<std::int64_t> known;
    {
        std::vector<std::int64_t> ids;
        for (const RemoteItem& item : items)
            ids.push_back(item.id);
        db.ForEachRow("SELECT server_id FROM sync_items WHERE server_id IN (SELECT value FROM "
                      "json_each(?))",
                      {JsonInt64Array(ids)},
                      [&known](const TSQLiteRow& row) { known.insert(Int64At(row, 0)); });
    }
    std::vector<const RemoteItem*> fresh;
    std::vector<ItemFields> fields;
    for (const RemoteItem& item : items) {
        if (known.contains(item.id)) {
            ++result.known;
            continue;
        }
        // A page listing one item twice stores it once.
        known.insert(item.id);
        ItemFields field;
        field.title = item.title;
        field.link = item.link;
        field.description = item.contentHtml;
        field.author = item.author;
        // A published time of 0 or less leaves the timestamp empty.
        if (item.published > 0)
            field.timestamp =
                FormatTimestamp(QDateTime::fromSecsSinceEpoch(item.published)).toStdString();
        field.enclosures = item.enclosures;
        fields.push_back(std::move(field));
        fresh.push_back(&item);
    }
    if (!fields.empty()) {
        ComparisonSet compared(result.feedId, fields.size());
        const ItemInsertContext context{result.feedId, false, NowTimestamp().toStdString()};
        // Merges the server's state with an existing row that has no map yet. Read and starred win
        // on either side: the row takes the server's marks, and marks only the row has are queued
        // for the server. Example: locally read but unread on the server, so the row stays read
        // and a Read change is queued.
        const auto linkStoredRow = [&](std::size_t index, std::int64_t rowId) {
            const RemoteItem& item = *fresh[index];
            bool localRead = false;
            bool localStarred = false;
            bool mapped = false;
            // `IS` yields 0 or 1 even for NULL columns, so every flag reads as a plain boolean.
            db.ForEachRow("SELECT i.read IS 1, i.item_color IS ?, s.item_id IS NOT NULL FROM "
                          "items i LEFT JOIN sync_items s ON s.item_id=i.item_id WHERE "
                          "i.item_id=?",
                          {kStarredItemColor, static_cast<long long>(rowId)},
                          [&](const TSQLiteRow& row) {
                              localRead = row.IntegerField(0) != 0;
                              localStarred = row.IntegerField(1) != 0;
                              mapped = row.IntegerField(2) != 0;
                          });
            // A row already known by another server id (the server holding the same item
            // twice) keeps its own.
            if (mapped)
                return;
            // Before the map row exists, so nothing of the server's own state is queued.
            if (item.read && !localRead) {
                // `items_read` is raised by hand, once per row newly marked read, to keep the
                // feed's count in step.
                db.Execute("UPDATE items SET read=1 WHERE item_id=?",
                           {static_cast<long long>(rowId)});
                db.Execute("UPDATE feeds SET items_read=items_read+1 WHERE feed_id=?",
                           {result.feedId});
            }
            if (item.starred && !localStarred)
                db.Execute("UPDATE items SET item_color=? WHERE item_id=?",
                           {kStarredItemColor, static_cast<long long>(rowId)});
            // Once this map row exists, later local changes of the item can be queued against its
            // server id.
            db.Execute("INSERT INTO sync_items (item_id, server_id, crawl_msec) VALUES (?, ?, ?)",
                       {static_cast<long long>(rowId), static_cast<long long>(item.id),
                        static_cast<long long>(item.crawlTimeMsec)});
            // Queued changes carry both ids, so an item's waiting change can be found by its local
            // row.
            const auto queue = [&](StateChangeKind kind) {
                db.Execute("INSERT INTO sync_changes (kind, item_id, server_id) VALUES (?, ?, ?)",
                           {static_cast<int>(kind), static_cast<long long>(rowId),
                            static_cast<long long>(item.id)});
            };
            if (localRead && !item.read)
                queue(StateChangeKind::Read);
            if (localStarred && !item.starred)
                queue(StateChangeKind::Star);
            // Only rows that got a map row here are counted as linked. Rows skipped as already
            // mapped are not.
            ++result.linked;
        };
        result.stored = InsertNewItems(
            db, context, compared, fields,
            [&](std::size_t index, std::int64_t itemId) {
                // A new row takes the server's state outright. When either mark is set, both
                // columns are written: read but not starred sets `item_color` to 0.
                const RemoteItem& item = *fresh[index];
                // The server's state before the map row: without one nothing is queued.
                if (item.read || item.starred)
                    db.Execute("UPDATE items SET read=?, item_color=? WHERE item_id=?",
                               {item.read ? 1 : 0, item.starred ? kStarredItemColor : 0,
                                static_cast<long long>(itemId)});
                if (item.read)
                    db.Execute("UPDATE feeds SET items_read=items_read+1 WHERE feed_id=?",
                               {result.feedId});
                // Written after the state, so the writes above queue nothing.
                db.Execute("INSERT INTO sync_items (item_id, server_id, crawl_msec) VALUES "
                           "(?, ?, ?)",
                           {static_cast<long long>(itemId), static_cast<long long>(item.id),
                            static_cast<long long>(item.crawlTimeMsec)});
            },
            linkStoredRow);
    }
    // Items not inserted as new rows, for example 10 unknown items with 7 stored give 3. Linked
    // rows count among them.
    result.duplicate = static_cast<int>(fields.size()) - result.stored;
    // The feed is marked checked even when the page brought nothing new.
    SetLastChecked(db, result.feedId, NowTimestamp().toStdString());
    return result;
}

// `unread` and `starred` are the server's id sets. A set only proves an item read or unstarred
// when its `Complete` flag says the server listed every id, so the read and unstar selections run
// only then.
RemoteStateApplied ApplyRemoteReadState(TSQLiteDatabase& db,
                                        const std::unordered_set<std::int64_t>& unread,
                                        bool unreadComplete,
                                        const std::unordered_set<std::int64_t>& starred,
                                        bool starredComplete) {
    RemoteStateApplied applied;
    if (!HasSyncAccount(db))
        return applied;
    const std::string unreadIds = JsonInt64Array(unread);
    const std::string starredIds = JsonInt64Array(starred);
    const std::string readKinds = NothingQueued("1, 2");
    const std::string starKinds = NothingQueued("3, 4");
    // Each selection is one query returning local item ids in ascending order, with the id array
    // bound as parameter 1.
    const auto select = [&db](const std::string& where, const std::string& ids) {
        return IntColumn(db,
                         "SELECT i.item_id FROM sync_items s JOIN items i ON i.item_id=s.item_id "
                         "WHERE " +
                             where + " ORDER BY i.item_id",
                         {ids});
    };
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    // Locally read but unread on the server, unless a read or unread change waits. A queued
    // mark-stream-read also holds the item when the server took it in no later than the mark's
    // bound: crawl 1500 ms is 1,500,000 µs and is covered by a bound of 2,000,000.
    applied.unreadItems =
        select("i.read IS 1 AND s.server_id IN (SELECT value FROM json_each(?1)) AND " + readKinds +
                   " AND " + kNoStreamMarkQueued,
               unreadIds);
    if (unreadComplete)
        applied.readItems =
            select("i.read IS NOT 1 AND s.server_id NOT IN (SELECT value FROM json_each(?1)) AND " +
                       readKinds,
                   unreadIds);
    // Star changes follow the same pattern, with star and unstar kinds in the queue guard, and no
    // stream mark, since that mark only reads.
    applied.starredItems =
        select("i.item_color IS NOT " + std::to_string(kStarredItemColor) +
                   " AND s.server_id IN (SELECT value FROM json_each(?1)) AND " + starKinds,
               starredIds);
    if (starredComplete)
        applied.unstarredItems =
            select("i.item_color IS " + std::to_string(kStarredItemColor) +
                       " AND s.server_id NOT IN (SELECT value FROM json_each(?1)) AND " + starKinds,
                   starredIds);
    // With nothing to change, this returns before any write and without committing.
    if (applied.Changed() == 0)
        return applied;

    const auto json = [](const std::vector<int>& ids) {
        return JsonIdArray(ids);
    };
    // Only read changes alter a feed's counts, so only their feeds are recounted.
    std::vector<int> readChanged = applied.readItems;
    readChanged.insert(readChanged.end(), applied.unreadItems.begin(), applied.unreadItems.end());
    // These writes bring in the server's own state, so they run through `RunWithoutSyncQueue`
    // rather than being queued back to it.
    RunWithoutSyncQueue(db, [&] {
        const char* inList = " WHERE item_id IN (SELECT value FROM json_each(?))";
        db.Execute(std::string("UPDATE items SET read=1") + inList, {json(applied.readItems)});
        db.Execute(std::string("UPDATE items SET read=0") + inList, {json(applied.unreadItems)});
        db.Execute(std::string("UPDATE items SET item_color=") + std::to_string(kStarredItemColor) +
                       inList,
                   {json(applied.starredItems)});
        db.Execute(std::string("UPDATE items SET item_color=0") + inList,
                   {json(applied.unstarredItems)});
    });
    applied.feeds = IntColumn(db,
                              "SELECT DISTINCT feed_id FROM items WHERE item_id IN (SELECT value "
                              "FROM json_each(?)) ORDER BY feed_id",
                              {json(readChanged)});
    // `items_read` is recounted from the rows, not adjusted, so reads and unreads in one feed
    // cannot drift it.
    db.Execute("UPDATE feeds SET items_read=(SELECT count(*) FROM items WHERE "
               "items.feed_id=feeds.feed_id AND read=1) WHERE feed_id IN (SELECT value FROM "
               "json_each(?))",
               {json(applied.feeds)});
    transaction.commit();
    return applied;
}

// The lookups below return `nullopt` both without an account and for a row that has no mapping.
std::optional<std::string> StreamIdOfFeed(TSQLiteDatabase& db, int feedId) {
    if (!HasSyncAccount(db))
        return std::nullopt;
    const TSQLiteTable row = db.Query("SELECT stream_id FROM sync_feeds WHERE feed_id=?", {feedId});
    if (row.RowCount() == 0)
        return std::nullopt;
    return row.TextField(0);
}

std::optional<std::string> LabelOfGroup(TSQLiteDatabase& db, int groupId) {
    if (!HasSyncAccount(db))
        return std::nullopt;
    const TSQLiteTable row = db.Query("SELECT label FROM sync_groups WHERE group_id=?", {groupId});
    if (row.RowCount() == 0)
        return std::nullopt;
    return row.TextField(0);
}

// Read through `Int64At`, as the row reader's integers are 32 bits wide.
std::optional<std::int64_t> ServerIdOfItem(TSQLiteDatabase& db, int itemId) {
    if (!HasSyncAccount(db))
        return std::nullopt;
    std::optional<std::int64_t> id;
    db.ForEachRow("SELECT server_id FROM sync_items WHERE item_id=?", {itemId},
                  [&id](const TSQLiteRow& row) { id = Int64At(row, 0); });
    return id;
}
