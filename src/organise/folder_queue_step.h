#pragma once

#include <chrono>
#include <cstddef>

class TSQLiteDatabase;
class RetrievalObserver;

enum class FolderStepResult {
    QueueEmpty, // nothing was queued
    Processed,  // the oldest entry was matched against every rule and removed
    Discarded,  // the oldest entry named an item or feed that no longer exists; removed
};

/// Files the oldest item of foldersaddqueue into every folder with a matching rule, raises
/// those folders' totals and removes the entry. Runs on the main thread; a database failure
/// leaves the entry queued.
FolderStepResult ProcessNextQueuedItem(TSQLiteDatabase& db, RetrievalObserver& observer);

/// What one batch of the folder queue did.
struct FolderBatchResult {
    int processed = 0;       ///< entries matched against every rule and removed
    int discarded = 0;       ///< entries naming an item or feed that no longer exists; removed
    bool queueEmpty = false; ///< the queue held nothing more when the batch ended
};

/// Files the oldest queued items one after another, in item order, exactly as as many calls
/// of ProcessNextQueuedItem would, inside one write transaction: at most `maxItems`, and no
/// further item once `budget` has passed (at least one is always filed), so a step on the main
/// thread stays short. Rules are read once per batch (nothing else writes while the batch
/// holds the write lock); with no rule at all, items are only taken off the queue. A database
/// failure rolls the whole batch back, leaving every entry queued.
FolderBatchResult ProcessQueuedItems(TSQLiteDatabase& db, RetrievalObserver& observer,
                                     std::size_t maxItems, std::chrono::milliseconds budget);
