/*
 * Runs feed checking from the main thread. Four workers (download, parse, folder filing, icons)
 * share one context holding the database, the observer, the settings and the download and parse
 * queues. Feeds enter the download queue through EnqueueDownload, called by the scheduling timer,
 * CheckFeed and CheckAllFeeds; the downloader is linked to the parser, and the parser to the
 * folder and icon workers. Start runs the threads and creates the checkpoint and search-index
 * catch-up objects, which the idle timer uses once all workers are idle. Stop, also called by the
 * destructor, asks every worker to end and serves main-thread events until they have.
 */
#include "retrieval/feed_retrieval.h"

#include "core/date_helpers.h"
#include "core/feed_address.h"
#include "organise/folders_thread.h"
#include "retrieval/check_schedule.h"
#include "retrieval/download_thread.h"
#include "retrieval/feed_icon_thread.h"
#include "retrieval/feed_store.h"
#include "retrieval/parse_thread.h"
#include "store/background_checkpoint.h"
#include "store/search_index_catch_up.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {
// One scheduling pass every 30 s while the timer runs.
constexpr int kSchedulingIntervalMs = 30000;
// How often the idle timer looks whether every worker has gone idle.
constexpr int kIdleLookIntervalMs = 1000;
} // namespace

// The workers take references into m_context, so m_context must be built before them, as the
// member order here ensures.
FeedRetrieval::FeedRetrieval(TSQLiteDatabase& db, RetrievalObserver& observer,
                             RetrievalSettings settings)
    : m_context{db, observer, std::move(settings), {}, {}},
      m_downloader(std::make_unique<TDownloadXMLThread>(m_context)),
      m_parser(std::make_unique<TParseXMLThread>(m_context)),
      m_folders(std::make_unique<TParseItemToFolders>(m_context.db, m_context.observer)),
      m_icons(std::make_unique<TFeedIconThread>(m_context)) {
    // These links are set once, before Start runs any thread.
    m_downloader->SetParser(m_parser.get());
    m_parser->SetFolders(m_folders.get());
    m_parser->SetIcons(m_icons.get());
    m_schedulingTimer.setInterval(kSchedulingIntervalMs);
    m_idleTimer.setInterval(kIdleLookIntervalMs);
    QObject::connect(&m_idleTimer, &QTimer::timeout, [this] {
        // m_checkpoint exists only between Start and Stop, so this check also keeps the slot from
        // acting outside that span.
        if (!m_checkpoint || !AllIdle())
            return;
        m_checkpoint->TruncateIfWritten();
        m_searchIndexCatchUp->Nudge();
    });
    QObject::connect(&m_schedulingTimer, &QTimer::timeout, [this] {
        // A timer slot must not throw into the event loop; the next pass tries again.
        try {
            SchedulingPass();
        } catch (const std::exception& failure) {
            m_context.observer.Log(QStringLiteral("Scheduling pass failed: %1")
                                       .arg(QString::fromUtf8(failure.what())));
        }
    });
}

FeedRetrieval::~FeedRetrieval() {
    Stop();
}

void FeedRetrieval::Start() {
    // A second Start does nothing.
    if (m_started)
        return;
    m_started = true;
    // Created before the threads start, so workers find context.checkpoint set from their first
    // job.
    m_checkpoint = std::make_unique<BackgroundCheckpoint>(m_context.db);
    m_context.checkpoint = m_checkpoint.get();
    m_searchIndexCatchUp = std::make_unique<SearchIndexCatchUp>(m_context.db.Path());
    m_idleTimer.start();
    m_downloader->start(QThread::NormalPriority);
    // Lowest rather than idle scheduling: an idle-class thread can starve outright while any
    // other process keeps the processors busy.
    m_parser->start(QThread::LowestPriority);
    m_folders->start(QThread::LowestPriority);
    m_icons->start(QThread::LowestPriority);
}

void FeedRetrieval::Stop() {
    if (!m_started)
        return;
    // The timers stop first, so no pass queues new work and no truncation runs while the workers
    // wind down.
    m_schedulingTimer.stop();
    m_idleTimer.stop();
    // Stop is requested of all four before waiting on any, so they wind down together.
    for (WorkerThread* worker :
         {static_cast<WorkerThread*>(m_downloader.get()),
          static_cast<WorkerThread*>(m_parser.get()), static_cast<WorkerThread*>(m_folders.get()),
          static_cast<WorkerThread*>(m_icons.get())})
        worker->RequestStop();
    // Cuts running transfers short, so the waits below need not last a whole download.
    m_downloader->Interrupt();
    m_icons->Abort();
    // A worker may be waiting for a main-thread call; keep serving those until all have ended.
    for (QThread* worker :
         {static_cast<QThread*>(m_downloader.get()), static_cast<QThread*>(m_parser.get()),
          static_cast<QThread*>(m_folders.get()), static_cast<QThread*>(m_icons.get())}) {
        // Alternates 10 ms waits with 10 ms of event processing until each thread has ended.
        while (!worker->wait(QDeadlineTimer(10)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The context pointer is cleared before the checkpoint object is destroyed.
    m_context.checkpoint = nullptr;
    m_searchIndexCatchUp.reset();
    m_checkpoint.reset();
    m_started = false;
}

bool FeedRetrieval::EnqueueDownload(int feedId) {
    // A feed waiting in the parse queue is not downloaded again. False is also returned when it is
    // already in the download queue; the downloader is then not woken.
    if (m_context.parseQueue.Contains(feedId) || !m_context.downloadQueue.AppendIfAbsent(feedId))
        return false;
    m_downloader->Wake();
    return true;
}

bool FeedRetrieval::EnqueueParse(int feedId) {
    if (!m_context.parseQueue.AppendIfAbsent(feedId))
        return false;
    m_parser->Wake();
    return true;
}

void FeedRetrieval::SchedulingPass() {
    // Due feeds are queued through EnqueueDownload, so any feed already in either queue is
    // skipped.
    for (const int feedId : DueFeeds(m_context.db, QDateTime::currentDateTime()))
        EnqueueDownload(feedId);
}

void FeedRetrieval::SetSchedulingActive(bool active) {
    if (active)
        m_schedulingTimer.start();
    else
        m_schedulingTimer.stop();
}

bool FeedRetrieval::IsSchedulingActive() const {
    return m_schedulingTimer.isActive();
}

void FeedRetrieval::CheckFeed(int feedId) {
    // The timer is stopped while queueing and started again afterwards. This leaves scheduling on
    // even if it was off before, and restarts its 30 s interval.
    SetSchedulingActive(false);
    EnqueueDownload(feedId);
    SetSchedulingActive(true);
}

void FeedRetrieval::CheckAllFeeds() {
    // In the order the feeds were added, which mixes hosts as a subscription list does; left
    // to itself SQLite answers from the address index, every feed of a host together.
    TSQLiteTable feeds = m_context.db.Query("SELECT feed_id, xml_url FROM feeds ORDER BY feed_id");
    // Read once, before the loop.
    const std::unordered_set<int> synchronised = SynchronisedFeeds(m_context.db);
    SetSchedulingActive(false);
    for (; !feeds.AtEnd(); feeds.Next()) {
        // A feed made from an imported file has nothing to fetch; a synchronised one comes
        // from its server.
        if (!IsImportedFileAddress(feeds.TextField(1)) &&
            !synchronised.contains(feeds.IntegerField(0)))
            EnqueueDownload(feeds.IntegerField(0));
    }
    SetSchedulingActive(true);
}

void FeedRetrieval::FileNewItems() {
    // Before Start the request is dropped, not kept.
    if (m_started)
        m_folders->RequestRun();
}

void FeedRetrieval::PauseChecking() {
    SetSchedulingActive(false);
    m_downloader->Pause();
}

void FeedRetrieval::ResumeChecking() {
    SetSchedulingActive(true);
    m_downloader->Resume();
}

bool FeedRetrieval::IsPaused() const {
    return m_downloader->IsPaused();
}

void FeedRetrieval::SkipCurrent() {
    // The feed ids of the downloads now running.
    std::vector<int> skipped = m_downloader->InFlight();
    if (skipped.empty()) {
        // Nothing runs (paused, or between two feeds): the head is what would run next.
        const auto head = m_context.downloadQueue.Head();
        if (!head)
            return;
        skipped.push_back(*head);
    }
    // One timestamp serves every skipped feed.
    const std::string now = NowTimestamp().toStdString();
    for (const int feedId : skipped) {
        m_downloader->AbortDownload(feedId);
        try {
            // The download is aborted first, so the feed is marked checked even if the store then
            // fails.
            SetLastChecked(m_context.db, feedId, now);
        } catch (const std::exception&) {
            // Skipping is best effort: the download is abandoned either way.
        }
    }
}

std::size_t FeedRetrieval::PeakTransfers() const {
    return m_downloader->PeakInFlight();
}

bool FeedRetrieval::AllIdle() const {
    // The icon worker is not consulted, so pending icons never hold up idleness.
    return m_context.downloadQueue.Empty() && m_context.parseQueue.Empty() &&
           m_downloader->IsIdle() && m_parser->IsIdle() && m_folders->IsIdle() &&
           !m_folders->RunRequested();
}

void FeedRetrieval::WaitUntilIdle() {
    QEventLoop loop;
    QTimer poll;
    // Polls every 10 ms inside a local event loop, so calls the workers queue to the main thread
    // are served while waiting. If everything is already idle it returns without entering the
    // loop.
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (AllIdle())
            loop.quit();
    });
    poll.start(10);
    if (!AllIdle())
        loop.exec();
}
