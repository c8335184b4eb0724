#include "organise/folders_thread.h"

#include "core/main_thread_call.h"
#include "organise/folder_queue_step.h"
#include "workers/retrieval_observer.h"

namespace {

// One main-thread step files a batch in one transaction: a commit per item, and a hand-over to
// the main thread per item, cost far more than the filing itself. The time budget keeps each
// step short enough that the window stays responsive whatever the rules cost.
constexpr std::size_t kItemsPerStep = 4096;
constexpr std::chrono::milliseconds kStepBudget{25};

} // namespace

TParseItemToFolders::TParseItemToFolders(TSQLiteDatabase& db, RetrievalObserver& observer)
    : m_db(db), m_observer(observer) {}

void TParseItemToFolders::RequestRun() {
    ChangeAndWake([this] { m_runRequested = true; });
}

bool TParseItemToFolders::RunRequested() const {
    const std::lock_guard lock(m_mutex);
    return m_runRequested;
}

bool TParseItemToFolders::HasWork() const {
    // Each step is one short main-thread call, so filing goes on while feeds are downloaded
    // and parsed: new items reach their folders during a long check, not after it.
    return m_runRequested;
}

void TParseItemToFolders::run() {
    while (WaitForWork()) {
        // Cleared before the run, so a request made during it starts another one.
        {
            const std::lock_guard lock(m_mutex);
            m_runRequested = false;
        }
        bool queueEmpty = false;
        while (!queueEmpty && !StopRequested()) {
            try {
                queueEmpty =
                    CallOnMainThread([this] {
                        return ProcessQueuedItems(m_db, m_observer, kItemsPerStep, kStepBudget);
                    }).queueEmpty;
            } catch (const std::exception& failure) {
                // The entry stays queued; try again at the next request rather than spin on it.
                CallOnMainThread([&] {
                    m_observer.FolderStatusChanged({});
                    m_observer.Log(QStringLiteral("Filing into folders failed: %1")
                                       .arg(QString::fromUtf8(failure.what())));
                });
                break;
            }
        }
    }
}
