#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

/// What a loopback feed server is asked to be.
struct LoopbackFeedsOptions {
    int feeds = 500;
    int itemsPerFeed = 20;
    /// Hosts the feeds are spread over, feed i on host i % hosts: one server each, on the
    /// loopback addresses 127.77.x.y and one port.
    int hosts = 1;
    /// Every answer waits this long first, as a far-away server's does.
    std::chrono::milliseconds delay{0};
    /// When not empty: host h waits hostDelays[h % size] instead.
    std::vector<std::chrono::milliseconds> hostDelays;
    /// Every Nth feed stalls (0: none), alternately headers then silence and no answer at all,
    /// for `stallFor` (the client is meant to give up first).
    int stallEvery = 0;
    std::chrono::milliseconds stallFor{20000};
    /// Addresses by name ("feeds.test", or "feedsN.test" for several hosts) that the client
    /// maps to the loopback addresses itself: a host that is not this machine by its name.
    bool named = false;
};

/// What the servers received.
struct LoopbackCounts {
    int requests = 0;
    int conditional = 0;
    int notModified = 0;
    int stalled = 0;
    /// The most requests being served at once, stalled ones included until shortly before
    /// the client may give up on them.
    int peakInFlight = 0;
};

/// RSS feeds of `itemsPerFeed` items served on loopback with ETag and Last-Modified, answering
/// 304 to a request that matches them; counts what arrives. Serves from construction until
/// destruction, on one pool of threads shared by every host.
class LoopbackFeeds {
public:
    explicit LoopbackFeeds(LoopbackFeedsOptions options);
    ~LoopbackFeeds();
    LoopbackFeeds(const LoopbackFeeds&) = delete;
    LoopbackFeeds& operator=(const LoopbackFeeds&) = delete;

    [[nodiscard]] bool Listening() const { return m_listening; }
    [[nodiscard]] const LoopbackFeedsOptions& Options() const { return m_options; }
    [[nodiscard]] bool Stalls(int feed) const;
    /// The feed's address as the program subscribes it: by name when `named`.
    [[nodiscard]] std::string Url(int feed) const;
    /// The same feed by its loopback address, for clients that cannot be told names.
    [[nodiscard]] std::string AddressUrl(int feed) const;
    /// "NAME:PORT:ADDRESS" for every host name, for libcurl's resolve override.
    [[nodiscard]] std::vector<std::string> ResolveEntries() const;
    [[nodiscard]] static std::string Address(int host);
    [[nodiscard]] std::string Name(int host) const;
    [[nodiscard]] int Port() const { return m_port; }
    /// What was received since the last call.
    LoopbackCounts TakeCounts();

private:
    void Serve(const httplib::Request& request, httplib::Response& response);
    void Hold(std::chrono::milliseconds wait) const;
    void Stall(std::atomic<bool>& counted);
    void Enter();

    LoopbackFeedsOptions m_options;
    std::vector<std::string> m_documents;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_conditional{0};
    std::atomic<int> m_notModified{0};
    std::atomic<int> m_stalled{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_peak{0};
    // Declared before the servers, which hand it their connections, so it is destroyed after.
    std::unique_ptr<httplib::ThreadPool> m_pool;
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<std::thread> m_listeners;
    int m_port = 0;
    bool m_listening = true;
};

/// The document of feed `seed`: an RSS 2.0 channel of `items` items.
[[nodiscard]] std::string BenchFeedDocument(int items, int seed);
