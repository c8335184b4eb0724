#include "store/background_checkpoint.h"

#include "store/sqlite_database.h"

#include <sqlite3.h>

#include <chrono>

namespace {

// SQLite's own threshold for its automatic checkpoint.
constexpr int kCheckpointPages = 1000;
// Beyond this, writers on worker threads wait for the checkpoint to catch up (16 MiB of 4 KiB
// pages, the size the log file is cut back to when it starts over).
constexpr int kHighWaterPages = 4096;
// A checkpoint that fell behind the commits is tried again after this.
constexpr std::chrono::milliseconds kRetryAfter{100};
// The longest a truncation waits for readers, holding writers off: a list being filled on the
// main thread is a reader, and it would wait for us in turn.
constexpr int kTruncateWaitMs = 200;

} // namespace

BackgroundCheckpoint::BackgroundCheckpoint(TSQLiteDatabase& db) : m_db(db) {
    const std::string& path = db.Path();
    if (path.empty() || path == ":memory:" || db.IsReadOnly())
        return;
    try {
        m_connection = std::make_unique<TSQLiteDatabase>(path);
        m_connection->SetBusyTimeout(kTruncateWaitMs);
    } catch (const std::exception&) {
        m_connection.reset();
        return; // the automatic checkpoints stay
    }
    // Replaces the automatic checkpoint, which is itself such a hook.
    sqlite3_wal_hook(m_db.Handle(), &BackgroundCheckpoint::Committed, this);
    m_thread = std::thread([this] { Run(); });
}

BackgroundCheckpoint::~BackgroundCheckpoint() {
    if (!m_connection)
        return;
    sqlite3_wal_autocheckpoint(m_db.Handle(), kCheckpointPages);
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_room.notify_all();
    m_thread.join();
}

void BackgroundCheckpoint::TruncateIfWritten() {
    if (!m_connection)
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_written)
            return;
        m_truncate = true;
    }
    m_wake.notify_one();
}

void BackgroundCheckpoint::WaitForRoom(std::chrono::milliseconds most) {
    if (!m_connection)
        return;
    std::unique_lock lock(m_mutex);
    m_room.wait_for(lock, most, [this] {
        return m_stop || m_logPages < kHighWaterPages || m_copiedPages >= m_logPages;
    });
}

int BackgroundCheckpoint::Committed(void* self, sqlite3*, const char*, int pages) {
    auto* checkpoint = static_cast<BackgroundCheckpoint*>(self);
    const bool due = pages >= kCheckpointPages;
    {
        const std::lock_guard lock(checkpoint->m_mutex);
        checkpoint->m_written = true;
        checkpoint->m_due = checkpoint->m_due || due;
        checkpoint->m_logPages = pages;
        if (pages < checkpoint->m_copiedPages)
            checkpoint->m_copiedPages = 0; // the log started over
    }
    checkpoint->m_room.notify_all();
    if (due)
        checkpoint->m_wake.notify_one();
    return SQLITE_OK;
}

void BackgroundCheckpoint::Run() {
    std::unique_lock lock(m_mutex);
    bool behind = false;
    while (true) {
        const auto woken = [this] {
            return m_due || m_truncate || m_stop;
        };
        if (behind)
            m_wake.wait_for(lock, kRetryAfter, woken);
        else
            m_wake.wait(lock, woken);
        if (m_stop)
            return;
        const bool truncate = m_truncate;
        m_due = false;
        m_truncate = false;
        if (truncate)
            m_written = false;
        lock.unlock();
        int logged = 0;
        int copied = 0;
        // Passive: copies what no reader still needs and waits for nobody; what is left is
        // copied at the next try. A failure (a busy file) is no loss for the same reason.
        const int code = sqlite3_wal_checkpoint_v2(
            m_connection->Handle(), nullptr,
            truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        behind = code == SQLITE_BUSY || (code == SQLITE_OK && copied < logged);
        lock.lock();
        if (code == SQLITE_OK && copied >= 0 && copied == logged) {
            m_copiedPages = copied;
            m_room.notify_all();
        }
        if (truncate && code != SQLITE_OK)
            m_written = true; // readers or a writer held on: the next idle moment tries again
    }
}
