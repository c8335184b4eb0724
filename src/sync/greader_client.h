#pragma once

#include "sync/greader_types.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// How the client reaches the server; every field has the value a sync uses, tests shorten the
/// time limits.
struct GreaderConnection {
    /// Empty: no proxy at all, whatever the environment says.
    std::string proxyHost;
    int proxyPort = 0;
    std::chrono::milliseconds connectTimeout{20000};
    /// Cap on one request: a server that trickles must not hold a sync for ever.
    std::chrono::milliseconds totalTimeout{120000};
    /// Cap on one answer after content decoding.
    std::size_t maxBodyBytes = std::size_t{64} * 1024 * 1024;
    /// A file of certificates to trust in place of the system's (tests: a local TLS server).
    std::string certificateAuthorities;
    /// Polled while a request runs; set from another thread, the request ends as Unreachable
    /// with the message "Aborted".
    const std::atomic<bool>* abort = nullptr;
};

/// What the client has cost so far, for the figures of a sync.
struct GreaderTraffic {
    int requests = 0;
    std::int64_t bytesSent = 0;     ///< request lines, headers and bodies
    std::int64_t bytesReceived = 0; ///< status lines, headers and bodies as they came
};

/// Asks for a part of a stream. `streamId` is "feed/…", "user/-/label/<name>",
/// "user/-/state/com.google/reading-list" or "…/starred".
struct StreamQuery {
    std::string streamId;
    /// Items per answer (`n`).
    int count = 1000;
    /// Only items the server took in after this time, seconds since the epoch (`ot`); 0: all.
    std::int64_t newerThan = 0;
    /// Oldest first (`r=o`); newest first otherwise.
    bool oldestFirst = false;
    /// Only items with / without this tag (`it` / `xt`), e.g. "user/-/state/com.google/read".
    std::string includeTag;
    std::string excludeTag;
    /// The previous answer's continuation; empty for the first page.
    std::string continuation;
};

template <typename T> struct StreamPage {
    std::vector<T> entries;
    /// Empty when this was the last page.
    std::string continuation;
};

/// A change of one subscription (`subscription/edit`): a new title when `title` is not empty,
/// into the label `addLabel` and out of `removeLabel` when they are not empty (names).
struct SubscriptionChange {
    std::string streamId;
    std::string title;
    std::string addLabel;
    std::string removeLabel;
};

inline constexpr const char* kReadingListStream = "user/-/state/com.google/reading-list";
inline constexpr const char* kStarredStream = "user/-/state/com.google/starred";
inline constexpr const char* kReadTag = "user/-/state/com.google/read";
inline constexpr const char* kStarredTag = "user/-/state/com.google/starred";

/// A blocking client of one account's Google Reader API. Every call returns a SyncError whose
/// kind is None on success and leaves its out-parameters as they were on failure. The password
/// and the session's auth and edit tokens stay inside the object and are never part of an error
/// text. Not thread-safe: one thread drives it, `GreaderConnection::abort` may be set from
/// others.
class GreaderClient {
public:
    explicit GreaderClient(SyncAccount account, GreaderConnection connection = {});
    ~GreaderClient();
    GreaderClient(const GreaderClient&) = delete;
    GreaderClient& operator=(const GreaderClient&) = delete;

    /// ClientLogin. The password is kept (in memory) so that an expired session is opened again
    /// once, inside whichever call meets it.
    [[nodiscard]] SyncError Login(const std::string& password);

    [[nodiscard]] SyncError Subscriptions(std::vector<RemoteSubscription>& out);
    /// The user's labels (folders and tags); the server's own states are left out.
    [[nodiscard]] SyncError Labels(std::vector<RemoteLabel>& out);
    [[nodiscard]] SyncError StreamContents(const StreamQuery& query, StreamPage<RemoteItem>& out);
    /// `stream/items/ids`: the decimal item ids of a stream.
    [[nodiscard]] SyncError StreamItemIds(const StreamQuery& query, StreamPage<std::int64_t>& out);

    /// `stream/items/contents`: the items of these ids (a POST of many `i=`); ids the server no
    /// longer has are left out of `out`.
    [[nodiscard]] SyncError ItemContents(std::span<const std::int64_t> itemIds,
                                         std::vector<RemoteItem>& out);

    /// `edit-tag` of many items at once: `addTag` and/or `removeTag` (one may be empty). When the
    /// server refuses a batch, the items are sent one by one; those it refuses alone are put in
    /// `unknown` and the call succeeds, so one vanished item never holds the rest back.
    [[nodiscard]] SyncError EditTag(std::span<const std::int64_t> itemIds,
                                    const std::string& addTag, const std::string& removeTag,
                                    std::vector<std::int64_t>* unknown = nullptr);
    /// Items of the stream that the server took in at or before `olderThanUsec` become read.
    [[nodiscard]] SyncError MarkAllAsRead(const std::string& streamId, std::int64_t olderThanUsec);

    /// Subscribes to `feedUrl`; `streamId` receives the new subscription's id.
    [[nodiscard]] SyncError QuickAdd(const std::string& feedUrl, std::string& streamId);
    [[nodiscard]] SyncError EditSubscription(const SubscriptionChange& change);
    [[nodiscard]] SyncError Unsubscribe(const std::string& streamId);

    [[nodiscard]] const GreaderTraffic& Traffic() const;
    [[nodiscard]] const SyncAccount& Account() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// Sends the items' state changes in `changes` in order, grouping neighbours of one kind into
/// one `edit-tag` (at most `batch` ids each). `sent` receives how many changes from the front
/// the server accepted (or refused as unknown items, listed in `unknown`); on failure the rest
/// stay to be sent.
[[nodiscard]] SyncError SendStateChanges(GreaderClient& client,
                                         std::span<const StateChange> changes, std::size_t& sent,
                                         std::vector<std::int64_t>& unknown,
                                         std::size_t batch = 250);
