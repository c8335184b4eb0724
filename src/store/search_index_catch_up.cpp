#include "store/search_index_catch_up.h"

#include "store/item_search_index.h"
#include "store/sqlite_database.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <exception>

namespace {

/// Below the interface thread and the workers: the items are there to be searched already.
constexpr int kCatchUpNiceness = 10;
/// Ids per write transaction: tokenizing takes about 0.3 ms an item of a usual size, so a
/// main-thread write waits well under a tenth of a second.
constexpr int kBatchItems = 256;
/// A round's length: writers that wake up meanwhile wait for no more than the batch at hand,
/// but the idle checks come once a second.
constexpr std::chrono::milliseconds kRoundLength{500};

} // namespace

SearchIndexCatchUp::SearchIndexCatchUp(const std::string& databasePath) {
    if (databasePath.empty() || databasePath == ":memory:")
        return;
    try {
        m_connection = std::make_unique<TSQLiteDatabase>(databasePath);
        if (m_connection->IsReadOnly()) {
            m_connection.reset();
            return;
        }
    } catch (const std::exception&) {
        m_connection.reset();
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

SearchIndexCatchUp::~SearchIndexCatchUp() {
    if (!m_connection)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SearchIndexCatchUp::Nudge() {
    if (!m_connection)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_due = true;
    }
    m_wake.notify_one();
}

void SearchIndexCatchUp::Run() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kCatchUpNiceness);
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_due || m_stop; });
        if (m_stop)
            return;
        m_due = false;
        lock.unlock();
        const auto end = std::chrono::steady_clock::now() + kRoundLength;
        try {
            (void)IndexNewSearchItems(
                *m_connection,
                [this, end] { return !m_stop && std::chrono::steady_clock::now() < end; },
                kBatchItems);
        } catch (const std::exception&) {
            // A busy or failing file: the items wait for the next round, searches scan them.
        }
        lock.lock();
    }
}
