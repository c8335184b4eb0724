/*
 * Subscribes feeds on the account's server and then mirrors the server's subscription list into
 * the database, so a feed is added here only after the server accepts it. Each request goes
 * through a ServerCall, and LoggedInServer is one that logs in at its first request.
 * SubscribeFeedsOnServer loops over the feeds and stops early on a server-wide failure or a false
 * from progress. It then reads the labels and subscriptions once, applies them, and looks up the
 * local feed id of each accepted stream.
 */
#include "sync/server_subscriptions.h"

#include "store/sqlite_database.h"
#include "sync/sync_store.h"

namespace {

/// A failure of the server as a whole rather than of one feed: the next feed would meet it too.
bool ServerItselfFailed(const SyncError& error) {
    switch (error.kind) {
    case SyncErrorKind::WrongLogin:
    case SyncErrorKind::Unreachable:
    case SyncErrorKind::Tls:
    case SyncErrorKind::NotAnApi:
        return true;
    default:
        return false;
    }
}

} // namespace

ServerSubscriptionsAdded SubscribeFeedsOnServer(TSQLiteDatabase& db, const ServerCall& server,
                                                std::span<const FeedForServer> feeds,
                                                const std::function<bool(int, int)>& progress) {
    ServerSubscriptionsAdded result;
    std::vector<std::string> accepted;
    const int total = static_cast<int>(feeds.size());
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        const FeedForServer& feed = feeds[i];
        std::string streamId;
        // streamId is set only after QuickAdd succeeds, so a later failed EditSubscription still
        // leaves it non-empty and the feed counts as accepted.
        const SyncError error = server([&feed, &streamId](GreaderClient& client) {
            std::string id;
            SyncError answer = client.QuickAdd(feed.feedUrl, id);
            if (answer.Failed())
                return answer;
            // Subscribed from here on, whatever the edit says: the next sync brings it.
            streamId = id;
            if (feed.title.empty() && feed.label.empty())
                return answer;
            return client.EditSubscription({id, feed.title, feed.label, {}});
        });
        // An accepted feed whose edit failed is not listed as refused, even though error holds the
        // edit's failure.
        if (!streamId.empty())
            accepted.push_back(streamId);
        else if (error.Failed())
            result.refused.push_back({feed, error.message});
        // The current feed was already sorted above, so only the feeds after it get the
        // server-wide reason.
        if (error.Failed() && ServerItselfFailed(error)) {
            for (std::size_t rest = i + 1; rest < feeds.size(); ++rest)
                result.refused.push_back({feeds[rest], error.message});
            break;
        }
        const int done = static_cast<int>(i) + 1;
        // A false for the last feed does not set cancelled, since nothing was left to skip.
        if (progress && !progress(done, total) && done < total) {
            result.cancelled = true;
            break;
        }
    }
    if (accepted.empty())
        return result;

    // The server's own list, as a sync applies it: the feeds come under the address and title
    // the server settled on, in the groups of their labels.
    std::vector<RemoteLabel> labels;
    std::vector<RemoteSubscription> subscriptions;
    const SyncError listed = server([&](GreaderClient& client) {
        SyncError answer = client.Labels(labels);
        if (!answer.Failed())
            answer = client.Subscriptions(subscriptions);
        return answer;
    });
    // The server made the subscriptions, but without its list no local row can be matched, so
    // every accepted one counts as not listed.
    if (listed.Failed()) {
        result.acceptedNotListed = static_cast<int>(accepted.size());
        return result;
    }
    const SubscriptionsApplied applied = ApplyRemoteSubscriptions(db, labels, subscriptions);
    result.groupsAdded = applied.groupsAdded;
    for (const std::string& streamId : accepted) {
        // sync_feeds was just written from the server's list; a stream id that list lacked finds
        // no row.
        const TSQLiteTable row =
            db.Query("SELECT feed_id FROM sync_feeds WHERE stream_id=?", {streamId});
        if (row.RowCount() > 0)
            result.feedIds.push_back(row.IntegerField(0));
        else
            ++result.acceptedNotListed;
    }
    return result;
}

std::string LabelForGroup(TSQLiteDatabase& db, int groupId) {
    if (groupId == 0)
        return {};
    if (std::optional<std::string> label = LabelOfGroup(db, groupId))
        return *label;
    const TSQLiteTable row = db.Query("SELECT group_title FROM groups WHERE group_id=?", {groupId});
    return row.RowCount() > 0 ? row.TextField(0) : std::string();
}

LoggedInServer::LoggedInServer(const SyncAccount& account, std::string password,
                               const GreaderConnection& connection)
    : m_client(std::make_unique<GreaderClient>(account, connection)),
      m_password(std::move(password)) {}

SyncError LoggedInServer::operator()(const std::function<SyncError(GreaderClient&)>& request) {
    // A failed login leaves m_loggedIn false, so the next request tries to log in again.
    if (!m_loggedIn) {
        const SyncError login = m_client->Login(m_password);
        if (login.Failed())
            return login;
        m_loggedIn = true;
    }
    return request(*m_client);
}
