#pragma once

#include "retrieval/http_fetch.h"
#include "workers/worker_thread.h"

#include <QString>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct RetrievalContext;

/// Takes feeds from the download queue in order and keeps several transfers running at once
/// on one multi handle (`RetrievalSettings::parallelTransfers`, at most
/// `transfersPerHost` per host name other than this machine's); stores each document unchanged and
/// hands the feed to the parse queue. A feed stays in the download queue while its transfer runs,
/// so it is downloaded once per queueing. Only a "not modified" answer moves last_checked here: a
/// failed download leaves the feed due, so the next scheduling pass queues it again.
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
    };

    /// Starts transfers for the first feeds of the queue that may start now.
    void StartTransfers(ParallelFetch& fetch);
    /// On the main thread: picks the feeds to start in queue order and builds their requests.
    std::vector<std::pair<int, FetchRequest>> ChooseAndPrepare();
    /// On the main thread: the request for one feed, or none when it may not start now (its
    /// host is busy) or at all (then it has left the queue).
    std::optional<FetchRequest> Prepare(int feedId, std::map<std::string, int>& perHost,
                                        int hostLimit);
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

    /// Host names of queued feeds already read, so a feed whose host is busy is passed over
    /// without a query. Main thread only.
    std::unordered_map<int, std::string> m_hostOf;
    /// The requests of the running transfers. Worker thread only.
    std::map<int, FetchRequest> m_requests;
};
