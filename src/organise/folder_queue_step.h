#pragma once

class TSQLiteDatabase;
class RetrievalObserver;

enum class FolderStepResult {
    QueueEmpty, // nothing was queued
    Processed,  // the oldest entry was matched against every rule and removed
    Discarded,  // the oldest entry named an item or feed that no longer exists; removed
};

/// Files the oldest item of foldersaddqueue into every folder with a matching rule, raises
/// those folders' totals and removes the entry. Rules are read afresh for every item, so an
/// edited rule applies from the next item on. Runs on the main thread; a database failure
/// leaves the entry queued.
FolderStepResult ProcessNextQueuedItem(TSQLiteDatabase& db, RetrievalObserver& observer);
