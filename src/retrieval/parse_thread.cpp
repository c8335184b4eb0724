#include "retrieval/parse_thread.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "core/main_thread_call.h"
#include "core/text_helpers.h"
#include "organise/folders_thread.h"
#include "retrieval/feed_document.h"
#include "retrieval/feed_http_cache.h"
#include "retrieval/feed_icon_thread.h"
#include "retrieval/feed_retention.h"
#include "retrieval/feed_store.h"
#include "retrieval/retrieval_context.h"
#include "store/background_checkpoint.h"
#include "store/sqlite_database.h"

#include <optional>

namespace {

/// Items stored per main-thread call and transaction: a few milliseconds of the main thread,
/// short enough to keep the window responsive, long enough that a large document is not
/// dominated by commits and hand-overs.
constexpr std::size_t kItemsPerStep = 1024;

// How long a store step waits at most for the write-ahead log to be copied: a checkpoint of a
// long log takes about that, and a slow disk must not stop the parsing altogether.
constexpr std::chrono::milliseconds kLongestWaitForTheLog{250};

struct StoredDocument {
    QString title;
    std::string source;
    bool downloadPage = false;
    std::string address; // where the document came from: the base of relative links
    std::string charset; // the server's word on the document's charset, when it gave one
};

} // namespace

TParseXMLThread::TParseXMLThread(RetrievalContext& context) : m_context(context) {}

void TParseXMLThread::SetFolders(TParseItemToFolders* folders) {
    m_folders = folders;
}

void TParseXMLThread::SetIcons(TFeedIconThread* icons) {
    m_icons = icons;
}

bool TParseXMLThread::HasWork() const {
    // Parsing goes on while transfers run: they mostly wait for the network, and the first
    // items of a long check should not wait for its last download.
    return !m_context.parseQueue.Empty();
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
    WaitForRoomInTheLog();
    std::optional<StoredDocument> stored = CallOnMainThread([&]() -> std::optional<StoredDocument> {
        // Read in place: a large document is copied once, not through a result table.
        std::optional<StoredDocument> found;
        m_context.db.ForEachRow(
            "SELECT title, xml_source, download_page, xml_url, charset FROM feeds WHERE feed_id=?",
            {feedId}, [&](const TSQLiteRow& row) {
                found = StoredDocument{DecodeUtf8(std::string(row.TextView(0))),
                                       std::string(row.TextView(1)), row.IntegerField(2) == 1,
                                       std::string(row.TextView(3)), std::string(row.TextView(4))};
            });
        if (!found) {
            m_context.parseQueue.RemoveHeadIf(feedId);
            return std::nullopt;
        }
        const StoredDocument& document = *found;
        m_context.observer.ParseStatusChanged(translate("LNG_ParseXMLThread_Parsing")
                                                  .arg(QString::number(m_context.parseQueue.Size()),
                                                       document.title, QString::number(feedId)));
        return found;
    });
    if (!stored)
        return;

    DecodeFeedDocumentInPlace(stored->source, stored->charset);
    int newItems = 0;
    // Set when the database refused what the document brought: the feed then counts as not
    // checked, so the next pass tries again; the batches stored before stay and are not
    // stored twice, as the duplicate test sees them.
    std::optional<QString> failure;
    FeedFormat format = FeedFormat::NotUsable;
    try {
        // Items go to the store in batches as they are read, so one document never holds
        // more than a batch of parsed items, however many it has.
        std::optional<ComparisonSet> compared;
        const ItemInsertContext insert{feedId, stored->downloadPage, NowTimestamp().toStdString()};
        format = ReadFeedDocument(
            stored->source, kItemsPerStep,
            [&](FeedFormat, const ChannelFields& channel, std::size_t itemCount) {
                CallOnMainThread([&] { UpdateChannel(m_context.db, feedId, channel); });
                compared.emplace(feedId, itemCount);
            },
            [&](std::vector<ItemFields>& batch) {
                if (StopRequested())
                    return false;
                WaitForRoomInTheLog();
                newItems += CallOnMainThread(
                    [&] { return InsertNewItems(m_context.db, insert, *compared, batch); });
                return true;
            },
            stored->address);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(StoreFailureReason(error));
    }
    stored->source = std::string();
    const bool usable = format != FeedFormat::NotUsable;

    if (usable && !failure && !StopRequested()) {
        ApplyRetentionStep(feedId);
        if (m_icons != nullptr)
            m_icons->Request(feedId);
    }

    CallOnMainThread([&] {
        if (!failure && !StopRequested()) {
            try {
                SetLastChecked(m_context.db, feedId, NowTimestamp().toStdString());
                // From now on a "not modified" answer stands for items we hold.
                ConfirmValidators(m_context.db, feedId);
            } catch (const std::exception& error) {
                failure = QString::fromStdString(StoreFailureReason(error));
            }
        }
        const RetrievalSettings& settings = m_context.settings;
        if (newItems > 0 && !StopRequested() && settings.playNewItemSound &&
            !settings.newItemSoundFile.isEmpty())
            m_context.observer.PlayNewItemSound(settings.newItemSoundFile);
        m_context.parseQueue.RemoveHeadIf(feedId);
        m_context.observer.ParseStatusChanged({});
        if (failure) {
            m_context.observer.Log(
                QStringLiteral("Feed %1: storing items failed: %2").arg(feedId).arg(*failure));
            m_context.observer.DownloadFailed(feedId, QStringLiteral("storing items: ") + *failure);
        } else {
            m_context.observer.FeedChecked(feedId, newItems, usable);
        }
        m_context.observer.RefreshFeedRow(feedId);
    });
}

void TParseXMLThread::WaitForRoomInTheLog() {
    if (m_context.checkpoint != nullptr)
        m_context.checkpoint->WaitForRoom(kLongestWaitForTheLog);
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
