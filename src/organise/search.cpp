#include "organise/search.h"

#include "core/text_helpers.h"
#include "organise/folder_rules.h"
#include "store/sqlite_database.h"

#include <QStringDecoder>

#include <algorithm>
#include <numeric>

namespace {

/// Decodes as DecodeUtf8 does (a byte-order mark kept, any malformed sequence gives empty
/// text) into a buffer reused from item to item, so the scan allocates nothing per text.
QStringView DecodeInto(QString& buffer, std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QByteArrayView input(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const qsizetype needed = decoder.requiredSpace(input.size());
    if (buffer.size() < needed)
        buffer.resize(needed);
    QChar* const start = buffer.data();
    const QChar* const end = decoder.appendToBuffer(start, input);
    if (decoder.hasError())
        return {};
    return QStringView(start, end - start);
}

/// Thrown from inside the row loop to end the query when the caller asks to stop.
struct StopScan {};

} // namespace

QRegularExpression BuildSearchPattern(const SearchRequest& request) {
    FolderRule rule;
    rule.keyword = request.text;
    rule.regexp = request.regexp;
    rule.ignoreCase = request.regexp && request.ignoreCase;
    rule.greedy = request.regexp && request.greedy;
    QRegularExpression pattern = BuildRulePattern(rule);
    pattern.optimize();
    return pattern;
}

bool SearchCanMatch(const SearchRequest& request, const QRegularExpression& pattern) {
    return !request.text.isEmpty() && pattern.isValid() &&
           (request.scopeTitle || request.scopeDescription || request.scopeAuthor) &&
           !request.feeds.empty();
}

int HighestItemId(TSQLiteDatabase& db) {
    return db.Query("SELECT max(item_id) AS items_total FROM items").IntegerField(0);
}

std::vector<SearchFeed> ReadSearchFeedList(TSQLiteDatabase& db) {
    std::vector<SearchFeed> feeds;
    db.ForEachRow(
        "SELECT feed_id, title FROM feeds ORDER BY title", {}, [&feeds](const TSQLiteRow& row) {
            feeds.push_back({row.IntegerField(0), CleanForDisplay(DecodeUtf8(row.TextView(1)))});
        });
    return feeds;
}

std::unordered_set<int> AllFeedIds(TSQLiteDatabase& db) {
    std::unordered_set<int> feeds;
    db.ForEachRow("SELECT feed_id FROM feeds", {},
                  [&feeds](const TSQLiteRow& row) { feeds.insert(row.IntegerField(0)); });
    return feeds;
}

SearchSummary RunSearch(TSQLiteDatabase& db, const SearchRequest& request,
                        const SearchControl& control, std::optional<int> highestItemId) {
    SearchSummary summary;
    summary.highestItemId = highestItemId ? *highestItemId : HighestItemId(db);
    const QRegularExpression pattern = BuildSearchPattern(request);
    // Nothing can match: every item would be read for nothing.
    if (summary.highestItemId <= 0 || !SearchCanMatch(request, pattern))
        return summary;

    QString buffer;
    const auto found = [&](const TSQLiteRow& row, int column) {
        return pattern.match(DecodeInto(buffer, row.TextView(column))).hasMatch();
    };
    // The feed test is asked once per run of items of the same feed.
    std::optional<int> lastFeed;
    bool lastFeedWanted = false;
    try {
        db.ForEachRow(
            "SELECT item_id, feed_id, timestamp, title, description, author, read FROM items "
            "WHERE item_id <= ? ORDER BY item_id",
            {summary.highestItemId}, [&](const TSQLiteRow& row) {
                const int itemId = row.IntegerField(0);
                if (control.keepGoing && !control.keepGoing(itemId))
                    throw StopScan{};
                const int feedId = row.IntegerField(1);
                if (feedId != lastFeed) {
                    lastFeed = feedId;
                    lastFeedWanted = request.feeds.count(feedId) != 0;
                }
                if (!lastFeedWanted)
                    return;
                const bool hit = (request.scopeTitle && found(row, 3)) ||
                                 (request.scopeDescription && found(row, 4)) ||
                                 (request.scopeAuthor && found(row, 5));
                if (!hit)
                    return;
                ++summary.hits;
                if (control.onHit) {
                    control.onHit(SearchHit{itemId, feedId, DecodeUtf8(row.TextView(2)),
                                            DecodeUtf8(row.TextView(3)),
                                            DecodeUtf8(row.TextView(5)), row.IntegerField(6)});
                }
            });
    } catch (const StopScan&) {
        summary.stopped = true;
    }
    return summary;
}

std::vector<int> SearchResultOrder(const std::vector<SearchResultRow>& rows, int column) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [column](const SearchResultRow& row) -> const QString* {
        switch (static_cast<SearchResultColumn>(column)) {
        case SearchResultColumn::FeedTitle:
            return &row.feedTitle;
        case SearchResultColumn::Date:
            return &row.dateText;
        case SearchResultColumn::Author:
            return &row.hit.author;
        case SearchResultColumn::Title:
            return &row.hit.title;
        default:
            return nullptr;
        }
    };
    if (rows.empty() || key(rows.front()) == nullptr)
        return order;
    // A stable sort by code unit is what exchanging neighbours while the first is greater
    // gives, in n log n instead of n squared.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QStringView(*key(rows[static_cast<std::size_t>(a)]))
                   .compare(*key(rows[static_cast<std::size_t>(b)]), Qt::CaseSensitive) < 0;
    });
    return order;
}
