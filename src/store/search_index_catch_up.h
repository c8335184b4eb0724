#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TSQLiteDatabase;

/// Indexes the items stored since the search index last caught up (`IndexNewSearchItems`) on a
/// thread and connection of its own, a round of short batches each time it is nudged, below
/// the interface thread's priority. Storing a checked feed's items then costs what it costs
/// without the index, and the tokenizing happens when the writers have gone idle; a writer on
/// another connection waits at most one batch. Until it has run, searches scan the new items,
/// so nothing is lost if the program ends first. Without an index, or when the file cannot be
/// opened a second time for writing, it does nothing.
class SearchIndexCatchUp {
public:
    explicit SearchIndexCatchUp(const std::string& databasePath);
    ~SearchIndexCatchUp();
    SearchIndexCatchUp(const SearchIndexCatchUp&) = delete;
    SearchIndexCatchUp& operator=(const SearchIndexCatchUp&) = delete;

    /// Starts a round of at most about half a second, unless one runs; any thread. A round
    /// left unfinished goes on at the next nudge.
    void Nudge();

private:
    void Run();

    std::unique_ptr<TSQLiteDatabase> m_connection; // used on m_thread only once it runs
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false; // under m_mutex
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
