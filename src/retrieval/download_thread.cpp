#include "retrieval/download_thread.h"

#include "core/language.h"
#include "core/main_thread_call.h"
#include "core/text_helpers.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_context.h"
#include "store/sqlite_database.h"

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
            FetchRequest fetch;
            fetch.url = row.TextField(0);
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

    CallOnMainThread([&] {
        if (result.ok) {
            try {
                m_context.db.Execute("UPDATE feeds SET xml_source=? WHERE feed_id=?",
                                     {result.body, feedId});
            } catch (const std::exception& failure) {
                m_context.downloadQueue.RemoveHeadIf(feedId);
                m_context.observer.DownloadStatusChanged({});
                m_context.observer.DownloadFailed(
                    feedId, QStringLiteral("storing the document: ") +
                                QString::fromStdString(StoreFailureReason(failure)));
                return;
            }
            m_context.downloadQueue.RemoveHeadIf(feedId);
            if (m_context.parseQueue.AppendIfAbsent(feedId) && m_parser != nullptr)
                m_parser->Wake();
        } else {
            m_context.downloadQueue.RemoveHeadIf(feedId);
            m_context.observer.DownloadFailed(feedId, QString::fromStdString(result.error));
        }
        m_context.observer.DownloadStatusChanged({});
    });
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
