#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TSQLiteDatabase;
struct sqlite3;

/// Copies the write-ahead log back into the database file on a thread and connection of its
/// own, in place of SQLite's automatic checkpoint. That one runs inside whichever commit
/// finds the log long, i.e. on the main thread, and takes tens of milliseconds each time the
/// log has grown by 1000 pages: the window would stutter all through a long check.
///
/// While it lives, the main connection's automatic checkpoints are off; each of its commits
/// that leaves the log at or above 1000 pages wakes the thread, which runs a passive
/// checkpoint (it never blocks a writer or a reader). A passive checkpoint that could not copy
/// the whole log (commits went on meanwhile) is tried again a moment later, until it has:
/// only a log copied to its end starts over from its beginning, so one that is always a few
/// commits behind would grow for as long as the writing lasts. Destroying it restores the
/// automatic checkpoints. A database that cannot be opened a second time keeps them all along.
class BackgroundCheckpoint {
public:
    explicit BackgroundCheckpoint(TSQLiteDatabase& db);
    ~BackgroundCheckpoint();
    BackgroundCheckpoint(const BackgroundCheckpoint&) = delete;
    BackgroundCheckpoint& operator=(const BackgroundCheckpoint&) = delete;

    /// Whether checkpoints run on the thread (false: SQLite's own automatic ones).
    [[nodiscard]] bool Active() const { return m_connection != nullptr; }
    /// When anything was committed since the last time: copies the whole log into the file
    /// and empties the log file, on the thread. For when the writers have gone idle: it waits
    /// a moment for readers and holds writers off meanwhile. Any thread.
    void TruncateIfWritten();
    /// For a worker about to write: while the log is longer than the high-water mark and not
    /// yet copied to its end, waits for that copy (at most `most`). Commits that never pause
    /// leave the checkpoint no moment to catch up, and only a log copied to its end starts
    /// over; the worker waits instead of the window. Any thread but the main one.
    void WaitForRoom(std::chrono::milliseconds most);

private:
    static int Committed(void* self, sqlite3* db, const char* schema, int pages);
    void Run();

    TSQLiteDatabase& m_db;
    std::unique_ptr<TSQLiteDatabase> m_connection; // used on m_thread only once it runs
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;      // under m_mutex
    bool m_written = false;  // under m_mutex: a commit since the last truncation
    bool m_truncate = false; // under m_mutex
    bool m_stop = false;     // under m_mutex
    int m_logPages = 0;      // under m_mutex: the log's length after the last commit
    int m_copiedPages = 0;   // under m_mutex: how much of it the last checkpoint copied
    std::condition_variable m_room;
    std::thread m_thread;
};
