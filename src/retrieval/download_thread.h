#pragma once

#include "retrieval/host_round_robin.h"
#include "retrieval/http_fetch.h"
#include "retrieval/quiet_time.h"
#include "workers/worker_thread.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct RetrievalContext;

/// Takes feeds from the download queue and keeps several transfers running at once on one
/// multi handle; stores each document unchanged and hands the feed to the parse queue. The
/// hosts with queued feeds take turns at the free slots, each host's feeds in queue order
/// (`HostRoundRobin`). At most `RetrievalSettings::parallelTransfers` run at once, a transfer
/// quiet for `quietAfter` (or less where the servers answer fast, `QuietTime`) not counted, and
/// never more than `kCeilingFactor` times that in all; to one host name other than this machine's
/// at most `transfersPerHost`, or `streamsPerHost` once it has answered over HTTP/2. A feed stays
/// in the download queue while its transfer runs, so it is downloaded once per queueing. Only a
/// "not modified" answer moves last_checked here: a failed download leaves the feed due, so the
/// next scheduling pass queues it again.
class TDownloadXMLThread : public WorkerThread {
public:
    explicit TDownloadXMLThread(RetrievalContext& context);
    /// The worker that parses what this one downloads.
    void SetParser(WorkerThread* parser);

    /// No new transfer starts while paused; those running are finished.
    void Pause();
    void Resume();
    [[nodiscard]] bool IsPaused() const;
    /// Aborts the feed's transfer when one runs; the feed then counts as failed. Any thread.
    void AbortDownload(int feedId);
    /// Wakes the worker from its wait for the network, e.g. to see a stop request. Any thread.
    void Interrupt();
    /// The feeds whose transfers run, oldest first. Any thread; changes on the main thread.
    [[nodiscard]] std::vector<int> InFlight() const;
    /// The most transfers that ran at once since the start.
    [[nodiscard]] std::size_t PeakInFlight() const;

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override;

private:
    struct Running {
        int feedId = 0;
        std::string host;
        QString title;
        QString url;
        /// The transfer is over and its answer waits to be written: it holds no slot, though the
        /// feed is not free to start again until the answer is written.
        bool ended = false;
    };

    /// What one choosing hands to the worker thread.
    struct StartPlan {
        std::vector<std::pair<int, FetchRequest>> started;
        /// The settings of the moment, which the worker may not read itself.
        int connections = 0;
        int streamsPerConnection = 1;
        std::chrono::milliseconds quietAfter{};
        /// Queued feeds whose hosts are not known yet: choose again soon.
        bool moreToLearn = false;
    };

    /// Starts transfers for the queued feeds that may start now, `quiet` of those running
    /// being quiet; returns whether it should be tried again without waiting for a change.
    bool StartTransfers(ParallelFetch& fetch, std::size_t quiet);
    /// On the main thread: picks the feeds to start, hosts in turn, and builds their requests.
    StartPlan ChooseAndPrepare(std::size_t quiet);
    /// On the main thread: the host names of the queued feeds not yet running, in queue order,
    /// as far as they are known; learns those of feeds new to the queue for a few
    /// milliseconds at most, so a long queue never holds the main thread for long.
    std::vector<std::pair<int, std::string>> WaitingFeeds(const std::set<int>& inFlight,
                                                          bool& moreToLearn);
    /// The most transfers to `host` at once.
    [[nodiscard]] int LimitFor(const std::string& host) const;
    /// On the main thread: the request for one feed, or none when it may not start now (its
    /// address has moved to a busy host) or at all (then it has left the queue).
    std::optional<FetchRequest> Prepare(int feedId, std::map<std::string, int>& perHost);
    /// Frees the slots of transfers that have ended, before their answers are written.
    void MarkEnded(const std::vector<std::pair<int, FetchResult>>& finished);
    void Finish(int feedId, const FetchResult& result);
    /// On the main thread: what a finished request of the feed leaves in the database and the
    /// queues.
    void Conclude(int feedId, const FetchRequest& request, const FetchResult& result);
    /// On the main thread: the feed leaves the queue and the running transfers.
    void Forget(int feedId);
    /// On the main thread: status panel 1 for the transfers running now.
    void ShowStatus();
    /// Adds the feed's login to the request; the reason when it cannot be added.
    std::optional<QString> AddLogin(FetchRequest& fetch, const std::string& user);

    RetrievalContext& m_context;
    WorkerThread* m_parser = nullptr;
    bool m_paused = false; // under m_mutex

    mutable std::mutex m_runningMutex;
    std::vector<Running> m_running;   // under m_runningMutex, written on the main thread
    std::set<int> m_abortRequests;    // under m_runningMutex
    ParallelFetch* m_fetch = nullptr; // under m_runningMutex; set while run() lives
    std::size_t m_peak = 0;           // under m_runningMutex

    /// Host names of queued feeds already read, so choosing needs no query per feed. Main
    /// thread only.
    std::unordered_map<int, std::string> m_hostOf;
    /// Whose turn it is among the hosts with queued feeds. Main thread only.
    HostRoundRobin m_turns;
    /// Hosts whose last answer came over HTTP/2: they take `streamsPerHost` on one
    /// connection. Main thread only.
    std::unordered_set<std::string> m_multiplexedHosts;
    /// The requests of the running transfers. Worker thread only.
    std::map<int, FetchRequest> m_requests;
    /// The settings' quiet time as of the last choosing: the longest `m_quietTime` gives.
    /// Worker thread only.
    std::chrono::milliseconds m_quietAfter{3000};
    /// How fast this check's servers have answered. Worker thread only.
    QuietTime m_quietTime;
};
