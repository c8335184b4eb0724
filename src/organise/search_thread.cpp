#include "organise/search_thread.h"

#include "store/sqlite_database.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>

TSearchThread::TSearchThread(QString databasePath, SearchRequest request, int highestItemId,
                             QObject* parent)
    : QThread(parent), m_databasePath(std::move(databasePath)), m_request(std::move(request)),
      m_highestItemId(highestItemId) {}

TSearchThread::~TSearchThread() {
    RequestStop();
    wait();
}

std::vector<SearchHit> TSearchThread::TakeHits() {
    std::vector<SearchHit> taken;
    const std::lock_guard lock(m_hitsMutex);
    taken.swap(m_hits);
    return taken;
}

void TSearchThread::run() {
    // A little below the interface thread, so a paint or a click never waits behind the scan;
    // the reader thread the search starts inherits it.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kSearchNiceness);
    try {
        TSQLiteDatabase db(m_databasePath.toStdString());
        // This connection only reads; a fault here must never change the file.
        db.Execute("PRAGMA query_only=1");
        SearchControl control;
        control.keepGoing = [this](int itemId) {
            m_position.store(itemId, std::memory_order_relaxed);
            return !m_stop.load(std::memory_order_relaxed);
        };
        control.onHit = [this](SearchHit&& hit) {
            {
                const std::lock_guard lock(m_hitsMutex);
                m_hits.push_back(std::move(hit));
            }
            m_hitCount.fetch_add(1, std::memory_order_relaxed);
        };
        const SearchSummary summary = RunSearch(db, m_request, control, m_highestItemId);
        if (!summary.stopped)
            m_position.store(m_highestItemId);
    } catch (const std::exception& failure) {
        m_failure = QString::fromUtf8(failure.what());
    }
}
