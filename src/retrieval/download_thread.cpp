#include "retrieval/download_thread.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "core/main_thread_call.h"
#include "core/text_helpers.h"
#include "retrieval/feed_document.h"
#include "retrieval/feed_http_cache.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/feed_store.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_context.h"
#include "store/background_checkpoint.h"
#include "store/sqlite_database.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

namespace {

// The longest a finished transfer waits for the write-ahead log to be copied before its
// document is stored.
constexpr std::chrono::milliseconds kLongestWaitForTheLog{250};

// How often the worker looks at pause, abort and new feeds while transfers run.
constexpr std::chrono::milliseconds kPollInterval{50};

// The longest a choosing spends reading the addresses of feeds new to the queue; the rest are
// read at the next one. A main-thread step stays well inside one frame.
constexpr std::chrono::milliseconds kLearningBudget{4};
// The pause between two such choosings: enough for the window to run its own events, short
// enough that a long queue's feeds do not wait a poll each while free slots go unused.
constexpr std::chrono::milliseconds kLearningPause{1};

/// The host name a feed's transfers are counted under.
std::string HostOf(const std::string& url) {
    return QUrl(QString::fromStdString(url)).host().toLower().toStdString();
}

/// Whether the host is this machine by its own names: "localhost", 127.0.0.0/8 or ::1.
bool IsThisMachine(const std::string& host) {
    if (host == "localhost" || host == "::1")
        return true;
    return host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos;
}

} // namespace

TDownloadXMLThread::TDownloadXMLThread(RetrievalContext& context) : m_context(context) {}

void TDownloadXMLThread::SetParser(WorkerThread* parser) {
    m_parser = parser;
}

void TDownloadXMLThread::Pause() {
    ChangeAndWake([this] { m_paused = true; });
}

void TDownloadXMLThread::Resume() {
    ChangeAndWake([this] { m_paused = false; });
    Interrupt();
}

bool TDownloadXMLThread::IsPaused() const {
    const std::lock_guard lock(m_mutex);
    return m_paused;
}

void TDownloadXMLThread::AbortDownload(int feedId) {
    const std::lock_guard lock(m_runningMutex);
    const bool running =
        std::any_of(m_running.begin(), m_running.end(),
                    [feedId](const Running& kept) { return kept.feedId == feedId; });
    if (!running)
        return;
    m_abortRequests.insert(feedId);
    if (m_fetch != nullptr)
        m_fetch->Wakeup();
}

void TDownloadXMLThread::Interrupt() {
    const std::lock_guard lock(m_runningMutex);
    if (m_fetch != nullptr)
        m_fetch->Wakeup();
}

std::vector<int> TDownloadXMLThread::InFlight() const {
    const std::lock_guard lock(m_runningMutex);
    std::vector<int> ids;
    for (const Running& running : m_running)
        ids.push_back(running.feedId);
    return ids;
}

std::size_t TDownloadXMLThread::PeakInFlight() const {
    const std::lock_guard lock(m_runningMutex);
    return m_peak;
}

bool TDownloadXMLThread::HasWork() const {
    // Called only with no transfer running: then every queued feed may start.
    return !m_paused && !m_context.downloadQueue.Empty();
}

void TDownloadXMLThread::run() {
    ParallelFetch fetch;
    {
        const std::lock_guard lock(m_runningMutex);
        m_fetch = &fetch;
    }
    // Starting is tried again only when something changed: a transfer ended or went quiet,
    // the queue grew or shrank, or the worker woke up; otherwise a host at its limit would be
    // looked at every poll.
    bool tryStart = true;
    std::size_t queueSizeSeen = 0;
    std::size_t quietSeen = 0;
    while (!StopRequested()) {
        if (fetch.Empty()) {
            if (!WaitForWork())
                break;
            tryStart = true;
        }
        if (const std::size_t queued = m_context.downloadQueue.Size(); queued != queueSizeSeen) {
            queueSizeSeen = queued;
            tryStart = true;
        }
        const std::size_t quiet = fetch.Quiet(m_quietTime.After(m_quietAfter));
        if (quiet != quietSeen) {
            quietSeen = quiet;
            tryStart = true;
        }
        if (tryStart && !IsPaused())
            tryStart = StartTransfers(fetch, quiet);
        std::set<int> aborts;
        {
            const std::lock_guard lock(m_runningMutex);
            aborts.swap(m_abortRequests);
        }
        for (const int feedId : aborts)
            fetch.Abort(feedId);
        const std::vector<std::pair<int, FetchResult>> finished =
            fetch.Perform(tryStart ? kLearningPause : kPollInterval);
        if (finished.empty())
            continue;
        MarkEnded(finished);
        // A wave of answers is written one by one on the main thread, behind the parser's
        // steps; the slots they free are filled first, so the network does not wait for that.
        if (!IsPaused())
            (void)StartTransfers(fetch, fetch.Quiet(m_quietTime.After(m_quietAfter)));
        for (const auto& [feedId, result] : finished)
            Finish(feedId, result);
        tryStart = true;
    }
    // Transfers still running at a stop are dropped with the multi handle; the queues go too,
    // and a later start begins with none running.
    m_requests.clear();
    const std::lock_guard lock(m_runningMutex);
    m_fetch = nullptr;
    m_running.clear();
    m_abortRequests.clear();
}

bool TDownloadXMLThread::StartTransfers(ParallelFetch& fetch, std::size_t quiet) {
    StartPlan plan;
    try {
        plan = CallOnMainThread([this, quiet] { return ChooseAndPrepare(quiet); });
    } catch (const std::exception& failure) {
        // Each feed's own failure is handled inside; this is the queue or settings failing.
        CallOnMainThread([&] {
            m_context.observer.Log(QStringLiteral("Starting downloads failed: %1")
                                       .arg(QString::fromUtf8(failure.what())));
        });
        return false;
    }
    m_quietAfter = plan.quietAfter;
    fetch.SetLimits(plan.connections, plan.streamsPerConnection);
    for (auto& [feedId, request] : plan.started) {
        fetch.Add(feedId, request);
        m_requests[feedId] = std::move(request);
    }
    return plan.moreToLearn;
}

TDownloadXMLThread::StartPlan TDownloadXMLThread::ChooseAndPrepare(std::size_t quiet) {
    const RetrievalSettings& settings = m_context.settings;
    StartPlan plan;
    const std::size_t most = static_cast<std::size_t>(std::max(1, settings.parallelTransfers));
    const std::size_t ceiling = most * RetrievalSettings::kCeilingFactor;
    plan.connections = static_cast<int>(ceiling);
    plan.streamsPerConnection = std::max(1, settings.streamsPerHost);
    plan.quietAfter = settings.quietAfter;

    std::map<std::string, int> perHost;
    std::size_t running = 0;
    std::set<int> inFlight;
    {
        const std::lock_guard lock(m_runningMutex);
        for (const Running& transfer : m_running) {
            inFlight.insert(transfer.feedId);
            if (transfer.ended)
                continue;
            ++perHost[transfer.host];
            ++running;
        }
    }
    // A quiet transfer holds a connection but no slot: the ceiling counts it, the limit not.
    const std::size_t counted = running - std::min(quiet, running);
    m_turns.Load(WaitingFeeds(inFlight, plan.moreToLearn));
    std::size_t starting = 0;
    while (counted + starting < most && running + starting < ceiling) {
        const auto next =
            m_turns.Next([&](const std::string& host) { return perHost[host] < LimitFor(host); });
        if (!next)
            break;
        const int feedId = next->first;
        try {
            if (std::optional<FetchRequest> request = Prepare(feedId, perHost)) {
                plan.started.emplace_back(feedId, std::move(*request));
                ++starting;
                ShowStatus();
            }
        } catch (const std::exception& failure) {
            // A database step failed: drop the feed so the queue moves on; it stays due.
            Forget(feedId);
            ShowStatus();
            m_context.observer.DownloadFailed(feedId, QString::fromUtf8(failure.what()));
        }
    }
    return plan;
}

std::vector<std::pair<int, std::string>>
TDownloadXMLThread::WaitingFeeds(const std::set<int>& inFlight, bool& moreToLearn) {
    std::vector<std::pair<int, std::string>> waiting;
    const auto deadline = std::chrono::steady_clock::now() + kLearningBudget;
    for (const int feedId : m_context.downloadQueue.Snapshot()) {
        if (inFlight.contains(feedId))
            continue;
        auto known = m_hostOf.find(feedId);
        if (known == m_hostOf.end()) {
            if (moreToLearn || std::chrono::steady_clock::now() >= deadline) {
                moreToLearn = true;
                continue;
            }
            const TSQLiteTable row =
                m_context.db.Query("SELECT xml_url FROM feeds WHERE feed_id=?", {feedId});
            if (row.RowCount() == 0) {
                Forget(feedId); // deleted while queued: nothing to download
                continue;
            }
            known = m_hostOf.emplace(feedId, HostOf(row.TextField(0))).first;
        }
        waiting.emplace_back(feedId, known->second);
    }
    return waiting;
}

int TDownloadXMLThread::LimitFor(const std::string& host) const {
    // The per-host cap is good manners towards other people's servers. A feed server on the
    // user's own machine (a local feed generator serving dozens of feeds, say) is owed none,
    // and capping it would make every feed it serves wait in line.
    if (IsThisMachine(host))
        return std::numeric_limits<int>::max();
    const RetrievalSettings& settings = m_context.settings;
    return std::max(1, m_multiplexedHosts.contains(host) ? settings.streamsPerHost
                                                         : settings.transfersPerHost);
}

std::optional<FetchRequest> TDownloadXMLThread::Prepare(int feedId,
                                                        std::map<std::string, int>& perHost) {
    const TSQLiteTable row =
        m_context.db.Query("SELECT xml_url, title, default_proxy, feed_proxy_server, "
                           "feed_proxy_port, www_login FROM feeds WHERE feed_id=?",
                           {feedId});
    if (row.RowCount() == 0) {
        Forget(feedId);
        return std::nullopt;
    }
    FetchRequest fetch;
    fetch.url = row.TextField(0);
    const std::string host = HostOf(fetch.url);
    m_hostOf[feedId] = host;
    if (perHost[host] >= LimitFor(host))
        return std::nullopt; // its address moved to a busy host: it waits its turn there

    const FeedHttpCache cache = ReadFeedHttpCache(m_context.db, feedId);
    if (cache.retryNotBefore > QDateTime::currentSecsSinceEpoch()) {
        // Asking again before then would only earn another refusal, or a ban.
        Forget(feedId);
        m_context.observer.DownloadFailed(
            feedId, QStringLiteral("the server asked not to be asked again before %1")
                        .arg(QDateTime::fromSecsSinceEpoch(cache.retryNotBefore)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        return std::nullopt;
    }
    if (cache.documentStored) {
        fetch.etag = cache.etag;
        fetch.lastModified = cache.lastModified;
    }
    const RetrievalSettings& settings = m_context.settings;
    const ProxyChoice proxy = ChooseProxy(
        row.IntegerField(2), DecodeUtf8(row.TextField(3)).toStdString(), row.IntegerField(4),
        settings.useProgramProxy, settings.proxyHost.toStdString(), settings.proxyPort);
    fetch.proxyHost = proxy.host;
    fetch.proxyPort = proxy.port;
    fetch.stallTimeout = settings.stallTimeout;
    fetch.totalTimeout = settings.totalTimeout;
    fetch.resolve = settings.resolve;
    fetch.certificateAuthorities = settings.certificateAuthorities;
    if (const std::optional<QString> refused = AddLogin(fetch, row.TextField(5))) {
        Forget(feedId);
        m_context.observer.DownloadFailed(feedId, *refused);
        return std::nullopt;
    }
    ++perHost[host];
    const std::lock_guard lock(m_runningMutex);
    m_running.push_back(
        {feedId, host, DecodeUtf8(row.TextField(1)), QString::fromStdString(fetch.url)});
    m_peak = std::max(m_peak, static_cast<std::size_t>(std::count_if(
                                  m_running.begin(), m_running.end(),
                                  [](const Running& transfer) { return !transfer.ended; })));
    return fetch;
}

void TDownloadXMLThread::MarkEnded(const std::vector<std::pair<int, FetchResult>>& finished) {
    const std::lock_guard lock(m_runningMutex);
    for (const auto& [feedId, result] : finished) {
        if (result.firstByteAfter)
            m_quietTime.Heard(*result.firstByteAfter);
        for (Running& transfer : m_running)
            if (transfer.feedId == feedId)
                transfer.ended = true;
    }
}

void TDownloadXMLThread::Finish(int feedId, const FetchResult& result) {
    const auto found = m_requests.find(feedId);
    if (found == m_requests.end())
        return;
    const FetchRequest request = std::move(found->second);
    m_requests.erase(found);
    // A document is about to be written: while the log is long, wait here rather than make it
    // longer (see BackgroundCheckpoint::WaitForRoom); the other transfers wait in the network.
    if (result.ok && !result.notModified && m_context.checkpoint != nullptr)
        m_context.checkpoint->WaitForRoom(kLongestWaitForTheLog);
    try {
        CallOnMainThread([&] { Conclude(feedId, request, result); });
    } catch (const std::exception& failure) {
        // A database step failed: drop the feed so the queue moves on; it stays due.
        CallOnMainThread([&] {
            Forget(feedId);
            ShowStatus();
            m_context.observer.DownloadFailed(feedId, QString::fromUtf8(failure.what()));
        });
    }
}

void TDownloadXMLThread::Forget(int feedId) {
    m_context.downloadQueue.Remove(feedId);
    m_hostOf.erase(feedId);
    const std::lock_guard lock(m_runningMutex);
    std::erase_if(m_running, [feedId](const Running& kept) { return kept.feedId == feedId; });
}

void TDownloadXMLThread::ShowStatus() {
    std::vector<Running> running;
    {
        const std::lock_guard lock(m_runningMutex);
        running = m_running;
    }
    const QString queued = QString::number(m_context.downloadQueue.Size());
    if (running.empty()) {
        m_context.observer.DownloadStatusChanged({});
    } else if (running.size() == 1) {
        m_context.observer.DownloadStatusChanged(
            translate("LNG_DownloadXMLThread_Downloading")
                .arg(queued, running.front().title, running.front().url));
    } else {
        m_context.observer.DownloadStatusChanged(
            translate("LNG_DownloadXMLThread_DownloadingSeveral")
                .arg(QString::number(running.size()), queued, running.back().title,
                     running.back().url));
    }
}

void TDownloadXMLThread::Conclude(int feedId, const FetchRequest& request,
                                  const FetchResult& result) {
    TSQLiteDatabase& db = m_context.db;
    RetrievalObserver& observer = m_context.observer;
    const auto fail = [&](const QString& reason) {
        Forget(feedId);
        ShowStatus();
        observer.DownloadFailed(feedId, reason);
    };
    // What a request taught us belongs to the address it asked; the feed may have been given
    // another one meanwhile.
    const TSQLiteTable current = db.Query("SELECT xml_url FROM feeds WHERE feed_id=?", {feedId});
    const bool sameAddress = current.RowCount() > 0 && current.TextField(0) == request.url;
    if (result.httpStatus != 0) {
        // What the host's last answer came over decides how many of its feeds run at once. A
        // redirect to another host teaches nothing about this one.
        const std::string host = HostOf(request.url);
        if (result.effectiveUrl.empty() || HostOf(result.effectiveUrl) == host) {
            if (result.multiplexed)
                m_multiplexedHosts.insert(host);
            else
                m_multiplexedHosts.erase(host);
        }
    }

    if (sameAddress && result.retryNotBefore) {
        try {
            RememberRetryAfter(db, feedId, *result.retryNotBefore);
        } catch (const std::exception& failure) {
            observer.Log(QStringLiteral("Feed %1: keeping the server's Retry-After failed: %2")
                             .arg(QString::number(feedId), QString::fromUtf8(failure.what())));
        }
    }
    if (!result.ok) {
        fail(QString::fromStdString(result.error));
        return;
    }

    std::optional<std::string> moved;
    try {
        if (sameAddress)
            moved = NoteCheckRedirect(db, feedId, result.permanentRedirect);
        if (result.notModified) {
            // Our copy is current: the check is done, with nothing to parse.
            SetLastChecked(db, feedId, NowTimestamp().toStdString());
        } else {
            // The server's charset is kept beside the document: it outranks the document's
            // own declaration when the document is decoded.
            db.Execute("UPDATE feeds SET xml_source=?, charset=? WHERE feed_id=?",
                       {result.body, CharsetOfContentType(result.contentType), feedId});
            if (sameAddress && !moved)
                RememberValidators(db, feedId, result.etag, result.lastModified);
        }
    } catch (const std::exception& failure) {
        fail(QStringLiteral("storing the document: ") +
             QString::fromStdString(StoreFailureReason(failure)));
        return;
    }
    Forget(feedId);
    if (moved) {
        const QString from = QString::fromStdString(request.url);
        const QString to = QString::fromStdString(*moved);
        observer.Log(QStringLiteral("Feed %1 moved permanently: %2 is now %3")
                         .arg(QString::number(feedId), from, to));
        observer.FeedAddressChanged(feedId, from, to);
    }
    if (result.notModified) {
        ShowStatus();
        observer.FeedChecked(feedId, 0, true);
        observer.RefreshFeedRow(feedId);
        return;
    }
    if (m_context.parseQueue.AppendIfAbsent(feedId) && m_parser != nullptr)
        m_parser->Wake();
    ShowStatus();
}

std::optional<QString> TDownloadXMLThread::AddLogin(FetchRequest& fetch, const std::string& user) {
    if (user.empty())
        return std::nullopt;
    // The password is read when needed and kept nowhere but in this one request.
    const QString key = FeedLoginKey(fetch.url, user);
    if (key.isEmpty())
        return QStringLiteral("login: the feed address names no host");
    if (m_context.secrets == nullptr)
        return QStringLiteral("login: no password store is available");
    const SecretResult stored = m_context.secrets->Read(key);
    if (!stored.ok)
        return QStringLiteral("login: ") + stored.error;
    if (!stored.secret)
        return QStringLiteral("login: no password is stored for %1").arg(key);
    fetch.userName = user;
    fetch.password = *stored.secret;
    return std::nullopt;
}
