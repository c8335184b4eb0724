#include "store/background_checkpoint.h"

#include "store/sqlite_database.h"

#include <sqlite3.h>

namespace {

// SQLite's own threshold for its automatic checkpoint.
constexpr int kCheckpointPages = 1000;

} // namespace

BackgroundCheckpoint::BackgroundCheckpoint(TSQLiteDatabase& db) : m_db(db) {
    const std::string& path = db.Path();
    if (path.empty() || path == ":memory:" || db.IsReadOnly())
        return;
    try {
        m_connection = std::make_unique<TSQLiteDatabase>(path);
    } catch (const std::exception&) {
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
    m_thread.join();
}

int BackgroundCheckpoint::Committed(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) {
        auto* checkpoint = static_cast<BackgroundCheckpoint*>(self);
        {
            const std::lock_guard lock(checkpoint->m_mutex);
            checkpoint->m_due = true;
        }
        checkpoint->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void BackgroundCheckpoint::Run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_due || m_stop; });
        if (m_stop)
            return;
        m_due = false;
        lock.unlock();
        // Passive: copies what no reader still needs and waits for nobody; what is left is
        // copied at the next wake-up. A failure (a busy file) is no loss for the same reason.
        sqlite3_wal_checkpoint_v2(m_connection->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                  nullptr, nullptr);
        lock.lock();
    }
}
