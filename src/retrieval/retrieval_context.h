#pragma once

#include "retrieval/retrieval_settings.h"
#include "workers/feed_queue.h"
#include "workers/retrieval_observer.h"

class BackgroundCheckpoint;
class SecretStore;
class TSQLiteDatabase;

/// What the three workers share. `db`, `observer` and `settings` are touched on the main
/// thread only (through `CallOnMainThread`); the queues lock themselves.
struct RetrievalContext {
    TSQLiteDatabase& db;
    RetrievalObserver& observer;
    RetrievalSettings settings;
    FeedQueue downloadQueue;
    FeedQueue parseQueue;
    /// Where the passwords of feeds behind a login are read; none: such feeds fail.
    SecretStore* secrets = nullptr;
    /// While the workers run: the checkpoint they wait for before writing when the log is
    /// long. Set before they start and cleared after they end.
    BackgroundCheckpoint* checkpoint = nullptr;
};
