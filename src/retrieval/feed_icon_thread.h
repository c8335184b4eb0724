#pragma once

#include "workers/feed_queue.h"
#include "workers/worker_thread.h"

#include <atomic>

struct RetrievalContext;

/// Fetches feed icons after successful checks, one feed at a time and apart from the feed
/// downloads: an icon never delays a feed. Each database step runs on the main thread.
class TFeedIconThread : public WorkerThread {
public:
    explicit TFeedIconThread(RetrievalContext& context);

    /// Asks for the feed's icon; it is fetched when due (`PlanIconFetch`) and when the
    /// program's setting allows icons at all.
    void Request(int feedId);
    /// Ends a fetch in progress; with RequestStop, before waiting for the thread.
    void Abort() { m_abort.store(true); }

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override { return !m_queue.Empty(); }

private:
    void HandleHead(int feedId);

    RetrievalContext& m_context;
    FeedQueue m_queue;
    std::atomic<bool> m_abort{false};
};
