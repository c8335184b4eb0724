#pragma once

#include "retrieval/retrieval_context.h"

#include <QTimer>

#include <memory>

class BackgroundCheckpoint;
class SearchIndexCatchUp;
class TDownloadXMLThread;
class TParseXMLThread;
class TFeedIconThread;
class TParseItemToFolders;
class TSQLiteDatabase;

/// The feed checking machinery of one program run: the two work queues, the three workers,
/// the scheduling timer and the operations the check actions call. Lives on the main thread.
class FeedRetrieval {
public:
    FeedRetrieval(TSQLiteDatabase& db, RetrievalObserver& observer, RetrievalSettings settings);
    ~FeedRetrieval();
    FeedRetrieval(const FeedRetrieval&) = delete;
    FeedRetrieval& operator=(const FeedRetrieval&) = delete;

    /// Starts the workers. The folder worker begins with a run through its queue.
    void Start();
    /// Ends the workers; waits for them while letting the main thread serve their last calls.
    void Stop();

    /// Queues a feed for download unless it is already in either queue.
    bool EnqueueDownload(int feedId);
    /// Queues a feed for parsing unless it is already in the parse queue.
    bool EnqueueParse(int feedId);

    /// One pass of the scheduler: queues every due feed in title order.
    void SchedulingPass();
    /// The scheduling timer (every 30 s while on; off at start).
    void SetSchedulingActive(bool active);
    [[nodiscard]] bool IsSchedulingActive() const;

    /// Queues one feed now, due or not, and leaves checking running.
    void CheckFeed(int feedId);
    /// Queues every feed now, due or not, in the order they were added.
    void CheckAllFeeds();
    /// Asks the folder worker for a run: items stored by another way than a check (a sync)
    /// wait in its queue.
    void FileNewItems();
    /// Lets no new download start; parsing and filing go on.
    void PauseChecking();
    void ResumeChecking();
    [[nodiscard]] bool IsPaused() const;
    /// Abandons every running download and marks those feeds checked now, so they are not due
    /// again before their interval; with none running, marks the head of the queue so. Nothing
    /// happens with an empty queue.
    void SkipCurrent();
    /// The most downloads that ran at once since the start.
    [[nodiscard]] std::size_t PeakTransfers() const;

    /// True when no worker has anything left to do (a paused download queue counts as work).
    [[nodiscard]] bool AllIdle() const;
    /// Serves the workers' main-thread calls until `AllIdle`.
    void WaitUntilIdle();

    /// Where the passwords of feeds behind a login are read; the store outlives the workers.
    void SetSecretStore(SecretStore* store) { m_context.secrets = store; }

    /// Main thread only, like the settings themselves.
    [[nodiscard]] RetrievalSettings& Settings() { return m_context.settings; }
    [[nodiscard]] const FeedQueue& DownloadQueue() const { return m_context.downloadQueue; }
    [[nodiscard]] const FeedQueue& ParseQueue() const { return m_context.parseQueue; }

private:
    RetrievalContext m_context;
    std::unique_ptr<TDownloadXMLThread> m_downloader;
    std::unique_ptr<TParseXMLThread> m_parser;
    std::unique_ptr<TParseItemToFolders> m_folders;
    /// Icons are a nicety: the check counts as done without waiting for them.
    std::unique_ptr<TFeedIconThread> m_icons;
    /// While the workers run: their commits never pay for copying the log into the file.
    std::unique_ptr<BackgroundCheckpoint> m_checkpoint;
    /// While the workers run: indexes the items they stored for searching once they are idle,
    /// outside their own transactions.
    std::unique_ptr<SearchIndexCatchUp> m_searchIndexCatchUp;
    QTimer m_schedulingTimer;
    /// While the workers run: looks for the moment they have all gone idle, when the log can
    /// be emptied and new items indexed without holding up a writer.
    QTimer m_idleTimer;
    bool m_started = false;
};
