#pragma once

#include "workers/worker_thread.h"

struct RetrievalContext;
class TFeedIconThread;
class TParseItemToFolders;

/// Turns stored feed documents into items, one feed of the parse queue at a time, while the
/// download worker goes on with its transfers. Decoding and XML parsing run on this thread;
/// every database step is a short call on the main thread.
class TParseXMLThread : public WorkerThread {
public:
    explicit TParseXMLThread(RetrievalContext& context);
    /// The folder worker, asked for a run after every feed.
    void SetFolders(TParseItemToFolders* folders);
    /// The icon worker, asked for the feed's icon after every feed document stored.
    void SetIcons(TFeedIconThread* icons);

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override;

private:
    void HandleHead(int feedId);
    /// Before a store step: waits a moment while the write-ahead log is long.
    void WaitForRoomInTheLog();
    /// Removes what the feed's retention lets go, once its new items are stored.
    void ApplyRetentionStep(int feedId);

    RetrievalContext& m_context;
    TParseItemToFolders* m_folders = nullptr;
    TFeedIconThread* m_icons = nullptr;
};
