#include "retrieval/download_thread.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "core/main_thread_call.h"
#include "core/text_helpers.h"
#include "retrieval/feed_http_cache.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/feed_store.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_context.h"
#include "store/sqlite_database.h"

#include <QDateTime>

#include <optional>

TDownloadXMLThread::TDownloadXMLThread(RetrievalContext& context) : m_context(context) {}

void TDownloadXMLThread::SetFollowers(WorkerThread* parser, WorkerThread* folders) {
    m_parser = parser;
    m_folders = folders;
}

void TDownloadXMLThread::Pause() {
    ChangeAndWake([this] { m_paused = true; });
}

void TDownloadXMLThread::Resume() {
    ChangeAndWake([this] { m_paused = false; });
}

bool TDownloadXMLThread::IsPaused() const {
    const std::lock_guard lock(m_mutex);
    return m_paused;
}

void TDownloadXMLThread::AbortDownload(int feedId) {
    if (feedId != 0 && m_fetchingFeed.load() == feedId)
        m_abortFetch = true;
}

bool TDownloadXMLThread::HasWork() const {
    return !m_paused && !m_context.downloadQueue.Empty();
}

void TDownloadXMLThread::WentIdle() {
    if (m_parser != nullptr)
        m_parser->Wake();
    if (m_folders != nullptr)
        m_folders->Wake();
}

void TDownloadXMLThread::run() {
    while (WaitForWork()) {
        const std::optional<int> head = m_context.downloadQueue.Head();
        if (!head)
            continue;
        try {
            HandleHead(*head);
        } catch (const std::exception& failure) {
            // A database step failed: drop the feed so the queue moves on; it stays due.
            CallOnMainThread([&] {
                m_context.downloadQueue.RemoveHeadIf(*head);
                m_context.observer.DownloadStatusChanged({});
                m_context.observer.DownloadFailed(*head, QString::fromUtf8(failure.what()));
            });
        }
    }
}

void TDownloadXMLThread::HandleHead(int feedId) {
    // Read the feed and pick the proxy on the main thread, where the settings live.
    const std::optional<FetchRequest> request =
        CallOnMainThread([&]() -> std::optional<FetchRequest> {
            const TSQLiteTable row =
                m_context.db.Query("SELECT xml_url, title, default_proxy, feed_proxy_server, "
                                   "feed_proxy_port, www_login FROM feeds WHERE feed_id=?",
                                   {feedId});
            if (row.RowCount() == 0) {
                m_context.downloadQueue.RemoveHeadIf(feedId);
                return std::nullopt;
            }
            const FeedHttpCache cache = ReadFeedHttpCache(m_context.db, feedId);
            if (cache.retryNotBefore > QDateTime::currentSecsSinceEpoch()) {
                // Asking again before then would only earn another refusal, or a ban.
                m_context.downloadQueue.RemoveHeadIf(feedId);
                m_context.observer.DownloadFailed(
                    feedId, QStringLiteral("the server asked not to be asked again before %1")
                                .arg(QDateTime::fromSecsSinceEpoch(cache.retryNotBefore)
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
                return std::nullopt;
            }
            FetchRequest fetch;
            fetch.url = row.TextField(0);
            if (cache.documentStored) {
                fetch.etag = cache.etag;
                fetch.lastModified = cache.lastModified;
            }
            const RetrievalSettings& settings = m_context.settings;
            const ProxyChoice proxy =
                ChooseProxy(row.IntegerField(2), DecodeUtf8(row.TextField(3)).toStdString(),
                            row.IntegerField(4), settings.useProgramProxy,
                            settings.proxyHost.toStdString(), settings.proxyPort);
            fetch.proxyHost = proxy.host;
            fetch.proxyPort = proxy.port;
            fetch.stallTimeout = settings.stallTimeout;
            if (const std::optional<QString> refused = AddLogin(fetch, row.TextField(5))) {
                m_context.downloadQueue.RemoveHeadIf(feedId);
                m_context.observer.DownloadFailed(feedId, *refused);
                return std::nullopt;
            }
            fetch.totalTimeout = settings.totalTimeout;
            m_context.observer.DownloadStatusChanged(
                translate("LNG_DownloadXMLThread_Downloading")
                    .arg(QString::number(m_context.downloadQueue.Size()),
                         DecodeUtf8(row.TextField(1)), QString::fromStdString(fetch.url)));
            return fetch;
        });
    if (!request)
        return;

    m_abortFetch = false;
    m_fetchingFeed = feedId;
    const FetchResult result = FetchDocument(*request, m_abortFetch);
    m_fetchingFeed = 0;

    CallOnMainThread([&] { Conclude(feedId, *request, result); });
}

void TDownloadXMLThread::Conclude(int feedId, const FetchRequest& request,
                                  const FetchResult& result) {
    TSQLiteDatabase& db = m_context.db;
    RetrievalObserver& observer = m_context.observer;
    const auto fail = [&](const QString& reason) {
        m_context.downloadQueue.RemoveHeadIf(feedId);
        observer.DownloadStatusChanged({});
        observer.DownloadFailed(feedId, reason);
    };
    // What a request taught us belongs to the address it asked; the feed may have been given
    // another one meanwhile.
    const TSQLiteTable current = db.Query("SELECT xml_url FROM feeds WHERE feed_id=?", {feedId});
    const bool sameAddress = current.RowCount() > 0 && current.TextField(0) == request.url;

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
            db.Execute("UPDATE feeds SET xml_source=? WHERE feed_id=?", {result.body, feedId});
            if (sameAddress && !moved)
                RememberValidators(db, feedId, result.etag, result.lastModified);
        }
    } catch (const std::exception& failure) {
        fail(QStringLiteral("storing the document: ") +
             QString::fromStdString(StoreFailureReason(failure)));
        return;
    }
    m_context.downloadQueue.RemoveHeadIf(feedId);
    if (moved) {
        const QString from = QString::fromStdString(request.url);
        const QString to = QString::fromStdString(*moved);
        observer.Log(QStringLiteral("Feed %1 moved permanently: %2 is now %3")
                         .arg(QString::number(feedId), from, to));
        observer.FeedAddressChanged(feedId, from, to);
    }
    if (result.notModified) {
        observer.DownloadStatusChanged({});
        observer.FeedChecked(feedId, 0, true);
        observer.RefreshFeedRow(feedId);
        return;
    }
    if (m_context.parseQueue.AppendIfAbsent(feedId) && m_parser != nullptr)
        m_parser->Wake();
    observer.DownloadStatusChanged({});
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
