#pragma once

#include "sync/greader_client.h"
#include "sync/greader_types.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TSQLiteDatabase;

// New subscriptions while an account exists: the server subscribes first, and a feed is added
// here only once it has accepted it, as a synchronised feed.

/// Makes one request of the account's server and gives its answer. The command line runs it on
/// a client of its own (`LoggedInServer`); the window on its sync thread, so that the wait for
/// the network never holds the window up.
using ServerCall = std::function<SyncError(const std::function<SyncError(GreaderClient&)>&)>;

/// A feed the server is to subscribe to.
struct FeedForServer {
    std::string feedUrl;
    std::string title; ///< empty: the title the server finds
    std::string label; ///< empty: filed under no label

    friend bool operator==(const FeedForServer&, const FeedForServer&) = default;
};

struct FeedRefusedByServer {
    FeedForServer feed;
    std::string reason; ///< the server's refusal, or why it could not be asked
};

struct ServerSubscriptionsAdded {
    /// The feeds here of the subscriptions the server accepted, synchronised, in the order given.
    std::vector<int> feedIds;
    /// The feeds the server did not subscribe to, in the order given; none is added here.
    std::vector<FeedRefusedByServer> refused;
    /// Groups made for labels that were new here.
    int groupsAdded = 0;
    /// Feeds the server subscribed to that are not here yet: its list could not be read after
    /// them. They come with the next sync.
    int acceptedNotListed = 0;
    bool cancelled = false;
};

/// Subscribes the server to each feed in turn (`subscription/quickadd`, then its title and
/// label with `subscription/edit`), then makes the server's subscriptions the synchronised feeds
/// here, so those it accepted are added at once; their items come with the next sync. A feed
/// the server refuses is listed with the reason and the others go on. When the server itself
/// fails (the login, the connection, an answer that is not the API's), asking again for the
/// next feed would only fail the same way: that feed and the rest are listed with that reason.
/// `progress` is told after each feed; false from it stops before the next one, keeping what
/// the server accepted.
ServerSubscriptionsAdded
SubscribeFeedsOnServer(TSQLiteDatabase& db, const ServerCall& server,
                       std::span<const FeedForServer> feeds,
                       const std::function<bool(int done, int total)>& progress = {});

/// The label a new feed of group `groupId` is filed under on the server: the group's label, or
/// for a group the server does not know, its title (the next sync then takes the group over by
/// it); empty for none.
[[nodiscard]] std::string LabelForGroup(TSQLiteDatabase& db, int groupId);

/// A `ServerCall` on a client of the calling thread's own, logged in at its first request.
class LoggedInServer {
public:
    LoggedInServer(const SyncAccount& account, std::string password,
                   const GreaderConnection& connection = {});
    SyncError operator()(const std::function<SyncError(GreaderClient&)>& request);
    [[nodiscard]] ServerCall Call() {
        return [this](const auto& request) {
            return (*this)(request);
        };
    }

private:
    std::unique_ptr<GreaderClient> m_client;
    std::string m_password;
    bool m_loggedIn = false;
};
