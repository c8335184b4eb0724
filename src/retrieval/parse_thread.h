#pragma once

#include "workers/worker_thread.h"

struct RetrievalContext;
class TParseItemToFolders;

/// Turns stored feed documents into items, one feed of the parse queue at a time, and only
/// while the download worker is idle. Decoding and XML parsing run on this thread; every
/// database step is a short call on the main thread.
class TParseXMLThread : public WorkerThread {
public:
    explicit TParseXMLThread(RetrievalContext& context);
    void SetNeighbours(const WorkerThread* downloader, TParseItemToFolders* folders);

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override;
    void WentIdle() override;

private:
    void HandleHead(int feedId);
    /// Removes what the feed's retention lets go, once its new items are stored.
    void ApplyRetentionStep(int feedId);

    RetrievalContext& m_context;
    const WorkerThread* m_downloader = nullptr;
    TParseItemToFolders* m_folders = nullptr;
};
