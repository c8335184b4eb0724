#pragma once

#include "workers/worker_thread.h"

#include <QString>

#include <atomic>
#include <optional>
#include <string>

struct RetrievalContext;
struct FetchRequest;
struct FetchResult;
class TParseXMLThread;

/// Takes feeds from the download queue one at a time, fetches each feed's document and stores
/// it unchanged, then hands the feed to the parse queue. Never changes last_checked: a failed
/// download leaves the feed due, so the next scheduling pass queues it again.
class TDownloadXMLThread : public WorkerThread {
public:
    explicit TDownloadXMLThread(RetrievalContext& context);
    /// The workers that wait for this one to be idle.
    void SetFollowers(WorkerThread* parser, WorkerThread* folders);

    /// No new download starts while paused; one already running is finished.
    void Pause();
    void Resume();
    [[nodiscard]] bool IsPaused() const;
    /// Aborts the running download when it is that of `feedId`; it then counts as failed.
    void AbortDownload(int feedId);

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override;
    void WentIdle() override;

private:
    void HandleHead(int feedId);
    /// On the main thread: what a finished request of the feed leaves in the database and the
    /// queues.
    void Conclude(int feedId, const FetchRequest& request, const FetchResult& result);
    /// Adds the feed's login to the request; the reason when it cannot be added.
    std::optional<QString> AddLogin(FetchRequest& fetch, const std::string& user);

    RetrievalContext& m_context;
    WorkerThread* m_parser = nullptr;
    WorkerThread* m_folders = nullptr;
    bool m_paused = false; // under m_mutex
    std::atomic<int> m_fetchingFeed{0};
    std::atomic<bool> m_abortFetch{false};
};
