#include "retrieval/parse_thread.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "core/main_thread_call.h"
#include "core/text_helpers.h"
#include "organise/folders_thread.h"
#include "retrieval/feed_document.h"
#include "retrieval/feed_retention.h"
#include "retrieval/feed_store.h"
#include "retrieval/retrieval_context.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <optional>
#include <span>

namespace {

/// Items stored per main-thread call and transaction: a few milliseconds of the main thread,
/// short enough to keep the window responsive, long enough that a large document is not
/// dominated by commits and hand-overs.
constexpr std::size_t kItemsPerStep = 1024;

struct StoredDocument {
    QString title;
    std::string source;
    bool downloadPage = false;
};

} // namespace

TParseXMLThread::TParseXMLThread(RetrievalContext& context) : m_context(context) {}

void TParseXMLThread::SetNeighbours(const WorkerThread* downloader, TParseItemToFolders* folders) {
    m_downloader = downloader;
    m_folders = folders;
}

bool TParseXMLThread::HasWork() const {
    // Downloads go first: parsing waits until the download worker has nothing to do.
    return !m_context.parseQueue.Empty() && (m_downloader == nullptr || m_downloader->IsIdle());
}

void TParseXMLThread::WentIdle() {
    if (m_folders != nullptr)
        m_folders->Wake();
}

void TParseXMLThread::run() {
    while (WaitForWork()) {
        const std::optional<int> head = m_context.parseQueue.Head();
        if (!head)
            continue;
        try {
            HandleHead(*head);
        } catch (const std::exception& failure) {
            CallOnMainThread([&] {
                m_context.parseQueue.RemoveHeadIf(*head);
                m_context.observer.ParseStatusChanged({});
                m_context.observer.Log(
                    QStringLiteral("Feed %1 could not be handled: %2")
                        .arg(QString::number(*head), QString::fromUtf8(failure.what())));
            });
        }
        if (m_folders != nullptr)
            m_folders->RequestRun();
    }
}

void TParseXMLThread::HandleHead(int feedId) {
    const std::optional<StoredDocument> stored =
        CallOnMainThread([&]() -> std::optional<StoredDocument> {
            const TSQLiteTable row = m_context.db.Query(
                "SELECT title, xml_source, download_page FROM feeds WHERE feed_id=?", {feedId});
            if (row.RowCount() == 0) {
                m_context.parseQueue.RemoveHeadIf(feedId);
                return std::nullopt;
            }
            StoredDocument document{DecodeUtf8(row.TextField(0)), row.TextField(1),
                                    row.IntegerField(2) == 1};
            m_context.observer.ParseStatusChanged(
                translate("LNG_ParseXMLThread_Parsing")
                    .arg(QString::number(m_context.parseQueue.Size()), document.title,
                         QString::number(feedId)));
            return document;
        });
    if (!stored)
        return;

    const ParsedFeed parsed = ParseFeedDocument(DecodeFeedDocument(stored->source));
    int newItems = 0;
    if (parsed.format != FeedFormat::NotUsable) {
        try {
            CallOnMainThread([&] { UpdateChannel(m_context.db, feedId, parsed.channel); });
            if (!parsed.items.empty()) {
                const ComparisonSet compared =
                    CallOnMainThread([&] { return ComparisonSet::Load(m_context.db, feedId); });
                const ItemInsertContext insert{feedId, stored->downloadPage,
                                               NowTimestamp().toStdString()};
                const std::span<const ItemFields> items(parsed.items);
                for (std::size_t first = 0; first < items.size() && !StopRequested();
                     first += kItemsPerStep) {
                    const auto chunk =
                        items.subspan(first, std::min(kItemsPerStep, items.size() - first));
                    newItems += CallOnMainThread(
                        [&] { return InsertNewItems(m_context.db, insert, compared, chunk); });
                }
            }
        } catch (const std::exception& failure) {
            // The items stored before the failure stay; the feed still counts as checked.
            CallOnMainThread([&] {
                m_context.observer.Log(
                    QStringLiteral("Feed %1: storing items failed: %2")
                        .arg(QString::number(feedId), QString::fromUtf8(failure.what())));
            });
        }
    }

    if (parsed.format != FeedFormat::NotUsable && !StopRequested())
        ApplyRetentionStep(feedId);

    CallOnMainThread([&] {
        if (!StopRequested())
            SetLastChecked(m_context.db, feedId, NowTimestamp().toStdString());
        const RetrievalSettings& settings = m_context.settings;
        if (newItems > 0 && !StopRequested() && settings.playNewItemSound &&
            !settings.newItemSoundFile.isEmpty())
            m_context.observer.PlayNewItemSound(settings.newItemSoundFile);
        m_context.parseQueue.RemoveHeadIf(feedId);
        m_context.observer.ParseStatusChanged({});
        m_context.observer.FeedChecked(feedId, newItems, parsed.format != FeedFormat::NotUsable);
        m_context.observer.RefreshFeedRow(feedId);
    });
}

void TParseXMLThread::ApplyRetentionStep(int feedId) {
    // A step of its own after the items are stored; a failure here leaves the check counted.
    CallOnMainThread([&] {
        try {
            ApplyRetention(m_context.db, feedId, QDateTime::currentDateTime());
        } catch (const std::exception& failure) {
            m_context.observer.Log(
                QStringLiteral("Feed %1: removing old items failed: %2")
                    .arg(QString::number(feedId), QString::fromUtf8(failure.what())));
        }
    });
}
