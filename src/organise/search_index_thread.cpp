/*
 * Builds the missing search index on a thread with its own connection. BuildSearchIndex reports
 * its progress into atomics that the interface polls, and the callback's false return ends the
 * build once a stop is asked. A database exception ends the thread, and its message is kept as the
 * failure.
 */
#include "organise/search_index_thread.h"

#include "store/item_search_index.h"
#include "store/sqlite_database.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>

namespace {

/// Below the interface thread, as the search itself runs.
constexpr int kBuildNiceness = 5;

} // namespace

TSearchIndexThread::TSearchIndexThread(QString databasePath, QObject* parent)
    : QThread(parent), m_databasePath(std::move(databasePath)) {}

// Asks for a stop before waiting, so destruction waits only for the current batch instead of the
// whole build.
TSearchIndexThread::~TSearchIndexThread() {
    RequestStop();
    wait();
}

void TSearchIndexThread::run() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBuildNiceness);
    try {
        TSQLiteDatabase db(m_databasePath.toStdString());
        m_complete = BuildSearchIndex(db, [this](int indexed, int total) {
            m_indexed.store(indexed);
            m_total.store(total);
            return !m_stop.load();
        });
    } catch (const std::exception& failure) {
        m_failure = QString::fromUtf8(failure.what());
    }
}
