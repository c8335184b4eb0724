#pragma once

#include "workers/worker_thread.h"

class RetrievalObserver;
class TSQLiteDatabase;

/// Files newly stored items into folders, one queued item per main-thread step, only while
/// both feed workers are idle. Woken by the parse worker after every feed; it also starts
/// with a run of its own, since the queue lives in the database and may hold items from the
/// last session.
class TParseItemToFolders : public WorkerThread {
public:
    /// `db` and `observer` are used on the main thread only.
    TParseItemToFolders(TSQLiteDatabase& db, RetrievalObserver& observer);
    void SetLeaders(const WorkerThread* downloader, const WorkerThread* parser);

    /// Asks for a run through the queue as soon as both feed workers are idle.
    void RequestRun();
    /// Whether a run is asked for and not yet taken up.
    [[nodiscard]] bool RunRequested() const;

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override;

private:
    [[nodiscard]] bool LeadersIdle() const;

    TSQLiteDatabase& m_db;
    RetrievalObserver& m_observer;
    const WorkerThread* m_downloader = nullptr;
    const WorkerThread* m_parser = nullptr;
    bool m_runRequested = true; // under m_mutex
};
