/*
 * Runs one synchronisation: sends the queued local state changes, then pulls the subscription
 * list, new items and the read and starred state, stopping at the first failure and recording the
 * outcome. Every database access goes through a SyncDatabaseStep callback, so a caller decides
 * where the steps run, while network requests run on the calling thread through one GreaderClient.
 * SyncRun carries state between these phases: the server's subscriptions, the streams that need a
 * first pull, and the watermark. SyncLogin tries the candidate API roots and saves the first one
 * that logs in; SubscribeOnServer adds one feed and then runs a full sync.
 */
#include "sync/sync_run.h"

#include "store/sqlite_database.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <unordered_set>

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds, used for the first-pull bound and the recorded sync time; the steady clock
// only measures how long the run took.
std::int64_t NowSecs() {
    return QDateTime::currentSecsSinceEpoch();
}

/// The network side of a sync over the database steps it needs.
class SyncRun {
public:
    SyncRun(const SyncDatabaseStep& onDatabase, GreaderClient& client, const SyncLimits& limits,
            SyncReport& report)
        : m_onDatabase(onDatabase), m_client(client), m_limits(limits), m_report(report) {}

    SyncError SendQueue();
    SyncError PullSubscriptions();
    SyncError PullItems(std::int64_t watermarkMsec);
    SyncError PullState();
    [[nodiscard]] std::int64_t Watermark() const { return m_watermark; }

private:
    void Step(const std::function<void(TSQLiteDatabase&)>& step) { m_onDatabase(step); }
    SyncError PullFeedFirstTime(const std::string& streamId);
    SyncError PullStream(StreamQuery query, int mostItems);
    void Store(std::vector<RemoteItem>& items);
    SyncError PullIds(const std::string& streamId, const std::string& excludeTag,
                      std::unordered_set<std::int64_t>& ids, bool& complete,
                      std::int64_t newerThan = 0);

    // References to RunSync's arguments and locals; a SyncRun lives only inside that call.
    const SyncDatabaseStep& m_onDatabase;
    GreaderClient& m_client;
    const SyncLimits& m_limits;
    SyncReport& m_report;
    // Filled by PullSubscriptions and read by PullItems on a first sync, so PullSubscriptions must
    // run first.
    std::vector<RemoteSubscription> m_subscriptions;
    std::vector<std::string> m_newStreams;
    // The highest crawlTimeMsec of any item stored, starting at the saved watermark; RunSync saves
    // it only when no phase failed.
    std::int64_t m_watermark = 0;
};

SyncError SyncRun::SendQueue() {
    // A change queued while we send lands behind what we read and goes in the next round; a
    // bound on the rounds keeps a busy queue from holding the sync.
    for (int round = 0; round < 1000; ++round) {
        std::vector<QueuedChange> queued;
        Step([&](TSQLiteDatabase& db) { queued = PendingSyncChanges(db, m_limits.queueChunk); });
        if (queued.empty())
            return {};
        std::vector<StateChange> changes;
        changes.reserve(queued.size());
        for (const QueuedChange& change : queued)
            changes.push_back(change.change);
        // sent counts changes from the front, so only the first sent queue rows are forgotten and,
        // after a failure part-way, the rest stay queued in order.
        std::size_t sent = 0;
        std::vector<std::int64_t> unknown;
        const SyncError error =
            SendStateChanges(m_client, changes, sent, unknown, m_limits.editTagBatch);
        std::vector<std::int64_t> rows;
        for (std::size_t i = 0; i < sent; ++i)
            rows.push_back(queued[i].rowId);
        if (!rows.empty())
            Step([&](TSQLiteDatabase& db) { ForgetSyncChanges(db, rows); });
        // Items the server no longer knows are part of sent but counted as dropped; 10 sent with 2
        // unknown adds 8 sent and 2 dropped.
        m_report.changesSent += static_cast<int>(sent - unknown.size());
        m_report.changesDropped += static_cast<int>(unknown.size());
        if (error.Failed())
            return error;
    }
    return {};
}

SyncError SyncRun::PullSubscriptions() {
    std::vector<RemoteLabel> labels;
    SyncError error = m_client.Labels(labels);
    if (!error.Failed())
        error = m_client.Subscriptions(m_subscriptions);
    if (error.Failed())
        return error;
    // Feeds new here get their own first pull: what the server fetched for them before our
    // watermark would never come with `ot`. Feeds taken over with items of their own count.
    m_newStreams.clear();
    // ApplyRemoteSubscriptions runs before the query below, so feeds it has just added are found
    // and pulled as new.
    Step([&](TSQLiteDatabase& db) {
        m_report.subscriptions = ApplyRemoteSubscriptions(db, labels, m_subscriptions);
        // A feed without a single item from the server has not had its first pull, or a kill
        // cut it short: it is pulled as new again.
        db.ForEachRow(
            "SELECT stream_id FROM sync_feeds f WHERE NOT EXISTS (SELECT 1 FROM items "
            "i JOIN sync_items s ON s.item_id=i.item_id WHERE i.feed_id=f.feed_id) "
            "ORDER BY feed_id",
            {}, [this](const TSQLiteRow& row) { m_newStreams.emplace_back(row.TextView(0)); });
    });
    return {};
}

void SyncRun::Store(std::vector<RemoteItem>& items) {
    // Grouping by stream gives each stream one database step, taken in stream id order; the
    // watermark rises with every item, whatever the stream.
    std::map<std::string, std::vector<RemoteItem>> byStream;
    for (RemoteItem& item : items) {
        m_watermark = std::max(m_watermark, item.crawlTimeMsec);
        byStream[item.streamId].push_back(std::move(item));
    }
    // The items have been moved out, so the caller's vector is left empty.
    items.clear();
    for (const auto& [streamId, streamItems] : byStream) {
        Step([&](TSQLiteDatabase& db) {
            const RemoteItemsStored stored = StoreRemoteItems(db, streamId, streamItems);
            m_report.itemsStored += stored.stored;
            // A stream that stored nothing gets no per-feed entry in the report.
            if (stored.stored <= 0)
                return;
            std::vector<SyncReport::FeedNewItems>& byFeed = m_report.newItemsByFeed;
            const auto known =
                std::find_if(byFeed.begin(), byFeed.end(),
                             [&stored](const auto& feed) { return feed.feedId == stored.feedId; });
            if (known != byFeed.end())
                known->count += stored.stored;
            else
                byFeed.push_back({stored.feedId, stored.stored});
        });
    }
}

SyncError SyncRun::PullStream(StreamQuery query, int mostItems) {
    int pulled = 0;
    std::set<std::string> continuations;
    while (pulled < mostItems) {
        // Each request asks only for what remains; with pageSize 500 and mostItems 1200 the counts
        // are 500, 500 and 200.
        query.count = std::min(m_limits.pageSize, mostItems - pulled);
        StreamPage<RemoteItem> page;
        SyncError error = m_client.StreamContents(query, page);
        if (error.Failed())
            return error;
        pulled += static_cast<int>(page.entries.size());
        // A continuation seen before ends the loop, so a server that repeats a token cannot keep
        // it paging; that page's items are still stored.
        const bool last = page.entries.empty() || page.continuation.empty() ||
                          !continuations.insert(page.continuation).second;
        Store(page.entries);
        if (last)
            break;
        query.continuation = page.continuation;
    }
    return {};
}

SyncError SyncRun::PullFeedFirstTime(const std::string& streamId) {
    StreamQuery query;
    query.streamId = streamId;
    // With firstSyncDays 30 this is now minus 2592000 seconds; the floor of 1 keeps the value off
    // 0, which would mean all items.
    query.newerThan =
        std::max<std::int64_t>(NowSecs() - std::int64_t{m_limits.firstSyncDays} * 24 * 60 * 60, 1);
    return PullStream(query, m_limits.firstSyncItemsPerFeed);
}

SyncError SyncRun::PullItems(std::int64_t watermarkMsec) {
    m_watermark = watermarkMsec;
    // Without a watermark this is the first sync: every subscription gets a first pull, bounded by
    // firstSyncDays and firstSyncItemsPerFeed.
    if (watermarkMsec <= 0) {
        for (const RemoteSubscription& subscription : m_subscriptions) {
            SyncError error = PullFeedFirstTime(subscription.streamId);
            if (error.Failed())
                return error;
        }
        return {};
    }
    for (const std::string& streamId : m_newStreams) {
        SyncError error = PullFeedFirstTime(streamId);
        if (error.Failed())
            return error;
    }
    // The ids first: `ot` counts whole seconds, so the watermark's own second comes again, and
    // only the items not known here are asked for in full.
    std::unordered_set<std::int64_t> ids;
    bool complete = false;
    // The watermark is converted from milliseconds to seconds: 5999 ms becomes 5 s, which lists
    // that whole second again. complete is not used here.
    SyncError error = PullIds(kReadingListStream, {}, ids, complete,
                              std::max<std::int64_t>(watermarkMsec / 1000, 1));
    if (error.Failed())
        return error;
    std::vector<std::int64_t> unknown(ids.begin(), ids.end());
    if (!unknown.empty())
        Step([&](TSQLiteDatabase& db) {
            // The ids go in as one JSON array bound to a single parameter and are expanded by
            // json_each, so any number of ids fits in one query.
            std::string list = "[";
            for (const std::int64_t id : unknown)
                list += (list.size() > 1 ? "," : "") + std::to_string(id);
            std::unordered_set<std::int64_t> known;
            db.ForEachRow("SELECT server_id FROM sync_items WHERE server_id IN (SELECT value "
                          "FROM json_each(?))",
                          {list + "]"}, [&known](const TSQLiteRow& row) {
                              // 64-bit: read from the decimal text SQLite gives.
                              const std::string_view text = row.TextView(0);
                              std::int64_t id = 0;
                              std::from_chars(text.data(), text.data() + text.size(), id);
                              known.insert(id);
                          });
            std::erase_if(unknown, [&known](std::int64_t id) { return known.contains(id); });
        });
    // Newest first, as a stream gives them.
    std::sort(unknown.begin(), unknown.end(), std::greater<>());
    // Each ItemContents request carries at most editTagBatch ids; a failure returns after the
    // earlier batches are already stored.
    for (std::size_t start = 0; start < unknown.size(); start += m_limits.editTagBatch) {
        const std::size_t end = std::min(unknown.size(), start + m_limits.editTagBatch);
        std::vector<RemoteItem> items;
        error = m_client.ItemContents(
            std::span<const std::int64_t>(unknown.data() + start, end - start), items);
        if (error.Failed())
            return error;
        Store(items);
    }
    return {};
}

SyncError SyncRun::PullIds(const std::string& streamId, const std::string& excludeTag,
                           std::unordered_set<std::int64_t>& ids, bool& complete,
                           std::int64_t newerThan) {
    StreamQuery query;
    query.streamId = streamId;
    query.excludeTag = excludeTag;
    query.newerThan = newerThan;
    query.count = m_limits.idPageSize;
    std::set<std::string> continuations;
    complete = false;
    // Stops once mostStateIds ids are gathered with complete still false, and that flag is passed
    // on with the set; a page can push the count past the limit.
    while (static_cast<int>(ids.size()) < m_limits.mostStateIds) {
        StreamPage<std::int64_t> page;
        SyncError error = m_client.StreamItemIds(query, page);
        if (error.Failed())
            return error;
        ids.insert(page.entries.begin(), page.entries.end());
        if (page.entries.empty() || page.continuation.empty()) {
            complete = true;
            break;
        }
        // A repeated continuation also ends with complete false.
        if (!continuations.insert(page.continuation).second)
            break;
        query.continuation = page.continuation;
    }
    return {};
}

SyncError SyncRun::PullState() {
    std::unordered_set<std::int64_t> unread;
    std::unordered_set<std::int64_t> starred;
    bool unreadComplete = false;
    bool starredComplete = false;
    // Unread is the reading list minus items carrying the read tag; starred is the whole starred
    // stream.
    SyncError error = PullIds(kReadingListStream, kReadTag, unread, unreadComplete);
    if (!error.Failed())
        error = PullIds(kStarredStream, {}, starred, starredComplete);
    if (error.Failed())
        return error;
    Step([&](TSQLiteDatabase& db) {
        m_report.state = ApplyRemoteReadState(db, unread, unreadComplete, starred, starredComplete);
    });
    return {};
}

} // namespace

SyncReport RunSync(const SyncDatabaseStep& onDatabase, const std::string& password,
                   const GreaderConnection& connection, const SyncLimits& limits) {
    const Clock::time_point start = Clock::now();
    SyncReport report;
    std::optional<SyncAccountRow> account;
    onDatabase([&](TSQLiteDatabase& db) { account = LoadSyncAccount(db); });
    if (!account) {
        report.error = {SyncErrorKind::Other, "No synchronisation account is set up"};
        return report;
    }
    GreaderClient client(account->account, connection);
    SyncRun run(onDatabase, client, limits, report);
    // Each phase runs only if every earlier one succeeded, and report.error keeps the first
    // failure.
    report.error = client.Login(password);
    if (!report.error.Failed())
        report.error = run.SendQueue();
    if (!report.error.Failed())
        report.error = run.PullSubscriptions();
    if (!report.error.Failed())
        report.error = run.PullItems(account->watermarkMsec);
    if (!report.error.Failed())
        report.error = run.PullState();
    // The watermark is saved only on success, so after a failure the next sync starts again from
    // the previous watermark.
    const std::int64_t now = NowSecs();
    onDatabase([&](TSQLiteDatabase& db) {
        if (report.error.Failed())
            RecordSyncFailure(db, now, report.error.message);
        else
            RecordSyncSuccess(db, now, run.Watermark());
    });
    // Traffic and elapsed time are reported whether or not the sync failed.
    report.traffic = client.Traffic();
    report.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return report;
}

SyncReport RunSync(TSQLiteDatabase& db, const std::string& password,
                   const GreaderConnection& connection, const SyncLimits& limits) {
    const SyncDatabaseStep inPlace = [&db](const std::function<void(TSQLiteDatabase&)>& step) {
        step(db);
    };
    return RunSync(inPlace, password, connection, limits);
}

SyncError SyncLogin(TSQLiteDatabase& db, const std::string& typedAddress, const std::string& user,
                    const std::string& password, const GreaderConnection& connection,
                    SyncAccount* account) {
    const std::vector<std::string> roots = ApiRootCandidates(typedAddress);
    if (roots.empty())
        return {SyncErrorKind::NotAnApi, "Not an http or https address: " + typedAddress};
    if (user.empty())
        return {SyncErrorKind::WrongLogin, "No user name given"};
    SyncError first;
    // The roots are tried in ApiRootCandidates' order, and the first one that logs in is saved.
    for (const std::string& root : roots) {
        GreaderClient client({root, user}, connection);
        SyncError error = client.Login(password);
        if (!error.Failed()) {
            SaveSyncAccount(db, client.Account());
            if (account != nullptr)
                *account = client.Account();
            return {};
        }
        // A refused login is the answer; only an address that is not the API tries the next.
        if (error.kind != SyncErrorKind::NotAnApi)
            return error;
        // If no root is the API, the first root's NotAnApi error is returned.
        if (!first.Failed())
            first = error;
    }
    return first;
}

SyncReport SubscribeOnServer(TSQLiteDatabase& db, const std::string& password,
                             const std::string& feedUrl, const std::string& label,
                             const GreaderConnection& connection, const SyncLimits& limits) {
    SyncReport report;
    const std::optional<SyncAccountRow> account = LoadSyncAccount(db);
    if (!account) {
        report.error = {SyncErrorKind::Other, "No synchronisation account is set up"};
        return report;
    }
    GreaderClient client(account->account, connection);
    std::string streamId;
    report.error = client.Login(password);
    if (!report.error.Failed())
        report.error = client.QuickAdd(feedUrl, streamId);
    // The label is added only after QuickAdd has filled streamId.
    if (!report.error.Failed() && !label.empty())
        report.error = client.EditSubscription({streamId, {}, label, {}});
    // On failure the report carries traffic only; no sync runs and elapsed stays unset.
    if (report.error.Failed()) {
        report.traffic = client.Traffic();
        return report;
    }
    // RunSync opens a client of its own and logs in again; that sync pulls the new feed as a
    // stream with no items yet.
    return RunSync(db, password, connection, limits);
}

std::string SyncSecretKey(const SyncAccount& account) {
    // The key is built from the user and the API root only, so each account at each root has its
    // own secret.
    return "synchronisation " + account.user + " at " + account.apiRoot;
}
