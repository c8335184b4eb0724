/*
 * Imports an RSS, RDF or Atom file into an existing feed. ImportRssFile reads the bytes, with the
 * size checked before and after reading, and passes them to ImportRssDocument. ImportRssDocument
 * checks the feed, decodes and parses the document and updates the channel, then inserts the items
 * in steps of kItemsPerStep. One ComparisonSet and one insert context serve every step.
 */
#include "exchange/rss_import.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "retrieval/feed_document.h"
#include "retrieval/feed_store.h"
#include "store/sqlite_database.h"

#include <QFile>

#include <algorithm>
#include <span>

namespace {

/// Items per transaction, as the parse worker stores them.
constexpr std::size_t kItemsPerStep = 1024;

} // namespace

RssImportResult ImportRssDocument(TSQLiteDatabase& db, int feedId, std::string_view document,
                                  const ExchangeProgress& progress) {
    RssImportResult result;
    // The feed is checked before anything is decoded or parsed.
    if (db.Query("SELECT feed_id FROM feeds WHERE feed_id=?", {feedId}).RowCount() == 0) {
        result.error = translate("LNG_Exchange_NoSuchFeed").arg(feedId);
        return result;
    }
    const ParsedFeed parsed = ParseFeedDocument(DecodeFeedDocument(document));
    // Returns before the channel update, so an unusable document changes nothing.
    if (parsed.format == FeedFormat::NotUsable) {
        result.error = translate("LNG_Exchange_NotFeed");
        return result;
    }
    UpdateChannel(db, feedId, parsed.channel);
    // Built once and passed to every step.
    ComparisonSet compared(feedId, parsed.items.size());
    // The current time is taken once, so every item of the import that needs a "now" stamp gets
    // the same one.
    const ItemInsertContext context{feedId, false, NowTimestamp().toStdString()};
    const std::span<const ItemFields> items(parsed.items);
    const int total = static_cast<int>(items.size());
    // For example 2,500 items go in steps of 1,024, 1,024 and 452, with progress reported as
    // 1024/2500, 2048/2500 and 2500/2500.
    for (std::size_t first = 0; first < items.size(); first += kItemsPerStep) {
        const auto step = items.subspan(first, std::min(kItemsPerStep, items.size() - first));
        const int stored = InsertNewItems(db, context, compared, step);
        result.stored += stored;
        // Items of a step that InsertNewItems did not store count as duplicates.
        result.duplicates += static_cast<int>(step.size()) - stored;
        const int done = static_cast<int>(first + step.size());
        // A cancel answered after the last step is not marked as cancelled, since every item was
        // already stored.
        if (progress && !progress(done, total) && done < total) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

RssImportResult ImportRssFile(TSQLiteDatabase& db, int feedId, const QString& path,
                              const ExchangeProgress& progress) {
    RssImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = translate("LNG_Exchange_CannotRead").arg(path, file.errorString());
        return result;
    }
    // Refused by its reported size before reading; the message gives the limit in MiB: 256.
    if (file.size() > kMaxRssFileBytes) {
        result.error = translate("LNG_Exchange_RssTooLarge").arg(kMaxRssFileBytes / (1024 * 1024));
        return result;
    }
    // Reads one byte past the size, or up to one past the limit when the size is unknown, so that
    // growth beyond the limit shows up in the check below.
    const QByteArray bytes = file.read(file.size() > 0 ? file.size() + 1 : kMaxRssFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = translate("LNG_Exchange_CannotRead").arg(path, file.errorString());
        return result;
    }
    // Catches a file that grew past the limit after its size was checked.
    if (bytes.size() > kMaxRssFileBytes) {
        result.error = translate("LNG_Exchange_RssTooLarge").arg(kMaxRssFileBytes / (1024 * 1024));
        return result;
    }
    return ImportRssDocument(
        db, feedId, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        progress);
}

QString RssImportSummary(const RssImportResult& result) {
    // The first placeholder takes the stored items, the second the duplicates.
    return translate("LNG_Exchange_RssImported")
        .arg(QString::number(result.stored), QString::number(result.duplicates));
}
