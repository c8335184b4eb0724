#include "organise/folders_thread.h"

#include "core/main_thread_call.h"
#include "organise/folder_queue_step.h"
#include "workers/retrieval_observer.h"

TParseItemToFolders::TParseItemToFolders(TSQLiteDatabase& db, RetrievalObserver& observer)
    : m_db(db), m_observer(observer) {}

void TParseItemToFolders::SetLeaders(const WorkerThread* downloader, const WorkerThread* parser) {
    m_downloader = downloader;
    m_parser = parser;
}

void TParseItemToFolders::RequestRun() {
    ChangeAndWake([this] { m_runRequested = true; });
}

bool TParseItemToFolders::RunRequested() const {
    const std::lock_guard lock(m_mutex);
    return m_runRequested;
}

bool TParseItemToFolders::LeadersIdle() const {
    return (m_downloader == nullptr || m_downloader->IsIdle()) &&
           (m_parser == nullptr || m_parser->IsIdle());
}

bool TParseItemToFolders::HasWork() const {
    return m_runRequested && LeadersIdle();
}

void TParseItemToFolders::run() {
    while (WaitForWork()) {
        // Cleared before the run, so a request made during it starts another one.
        {
            const std::lock_guard lock(m_mutex);
            m_runRequested = false;
        }
        bool queueEmpty = false;
        while (!queueEmpty && !StopRequested() && LeadersIdle()) {
            try {
                queueEmpty = CallOnMainThread([this] {
                                 return ProcessNextQueuedItem(m_db, m_observer);
                             }) == FolderStepResult::QueueEmpty;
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
        if (!queueEmpty && !StopRequested() && !LeadersIdle())
            RequestRun(); // interrupted by feed work: carry on once it is done
    }
}
