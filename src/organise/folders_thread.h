#pragma once

#include "workers/worker_thread.h"

class RetrievalObserver;
class TSQLiteDatabase;

/// Files newly stored items into folders, a short batch per main-thread step, beside the
/// feed workers. Woken by the parse worker after every feed; it also starts with a run of
/// its own, since the queue lives in the database and may hold items from the last session.
class TParseItemToFolders : public WorkerThread {
public:
    /// `db` and `observer` are used on the main thread only.
    TParseItemToFolders(TSQLiteDatabase& db, RetrievalObserver& observer);
    /// Asks for a run through the queue.
    void RequestRun();
    /// Whether a run is asked for and not yet taken up.
    [[nodiscard]] bool RunRequested() const;

protected:
    void run() override;
    [[nodiscard]] bool HasWork() const override;

private:
    TSQLiteDatabase& m_db;
    RetrievalObserver& m_observer;
    bool m_runRequested = true; // under m_mutex
};
