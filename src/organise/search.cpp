#include "organise/search.h"

#include "core/text_helpers.h"
#include "organise/folder_rules.h"
#include "organise/parallel_scan.h"
#include "organise/search_index.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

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

namespace {

/// One item as read from the database, waiting to be tested.
struct RawItem {
    int itemId = 0;
    int feedId = 0;
    int read = 0;
    /// An item of a feed not searched carries no texts; it only counts for progress.
    bool wanted = false;
    std::string timestamp;
    std::string title;
    std::string description;
    std::string author;
};

/// Items travel from the reader to the tester in batches of this many, and this many batches
/// circulate between them, so the reader is never more than a few thousand items ahead and
/// nothing is allocated once the batches have grown to the texts' sizes.
constexpr std::size_t kBatchItems = 256;
constexpr int kBatchCount = 8;

struct Batch {
    std::vector<RawItem> items{kBatchItems};
    std::size_t count = 0;
};

/// A closable queue of batches between the two threads.
class BatchQueue {
public:
    void Push(Batch* batch) {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(batch);
        }
        m_ready.notify_one();
    }
    /// The next batch; null once the queue is closed and empty.
    Batch* Pop() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_batches.empty() || m_closed; });
        if (m_batches.empty())
            return nullptr;
        Batch* batch = m_batches.front();
        m_batches.pop_front();
        return batch;
    }
    void Close() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Batch*> m_batches;
    bool m_closed = false;
};

} // namespace

SearchSummary RunSearch(TSQLiteDatabase& db, const SearchRequest& request,
                        const SearchControl& control, std::optional<int> highestItemId) {
    SearchSummary summary;
    summary.highestItemId = highestItemId ? *highestItemId : HighestItemId(db);
    const QRegularExpression pattern = BuildSearchPattern(request);
    // Nothing can match: every item would be read for nothing.
    if (summary.highestItemId <= 0 || !SearchCanMatch(request, pattern))
        return summary;
    if (auto indexed = RunIndexedSearch(db, request, pattern, control, summary.highestItemId))
        return *indexed;
    if (const int workers = request.threads > 0 ? request.threads : ScanWorkerCount();
        workers > 1 && CanScanInParallel(db))
        return RunParallelScan(db.Path(), request, control, summary.highestItemId, workers);

    // Reading from the database and testing the texts each take about half the time, so
    // they run side by side: a reader thread streams the items in id order into batches, and
    // this thread tests them in that order, so hits and callbacks come exactly as from one
    // loop, on the caller's thread. The connection is used by the reader alone until it ends.
    std::array<Batch, kBatchCount> batches;
    BatchQueue empty;
    BatchQueue full;
    for (Batch& batch : batches)
        empty.Push(&batch);
    std::atomic<bool> stopReading{false};
    std::exception_ptr readFailure;
    const int highest = summary.highestItemId;
    std::thread reader([&] {
        Batch* batch = nullptr;
        try {
            db.ForEachRow(
                "SELECT item_id, feed_id, timestamp, title, description, author, read FROM "
                "items WHERE item_id <= ? ORDER BY item_id",
                {highest}, [&](const TSQLiteRow& row) {
                    if (stopReading.load(std::memory_order_relaxed))
                        throw StopScan{};
                    const int feedId = row.IntegerField(1);
                    // Items of feeds not searched are handed on without their texts, so the
                    // tester still sees every id for its progress and stop.
                    const bool wanted = request.feeds.count(feedId) != 0;
                    if (batch == nullptr && (batch = empty.Pop()) == nullptr)
                        throw StopScan{};
                    RawItem& item = batch->items[batch->count++];
                    item.itemId = row.IntegerField(0);
                    item.feedId = feedId;
                    item.wanted = wanted;
                    if (wanted) {
                        item.read = row.IntegerField(6);
                        item.timestamp.assign(row.TextView(2));
                        item.title.assign(row.TextView(3));
                        item.description.assign(request.scopeDescription ? row.TextView(4)
                                                                         : std::string_view());
                        item.author.assign(row.TextView(5));
                    }
                    if (batch->count == kBatchItems) {
                        full.Push(batch);
                        batch = nullptr;
                    }
                });
            if (batch != nullptr && batch->count > 0)
                full.Push(batch);
        } catch (const StopScan&) {
        } catch (...) {
            readFailure = std::current_exception();
        }
        full.Close();
    });

    QString buffer;
    const auto found = [&](const std::string& text) {
        return pattern.match(DecodeUtf8Into(buffer, text)).hasMatch();
    };
    std::exception_ptr testFailure;
    while (Batch* batch = full.Pop()) {
        if (!summary.stopped && !testFailure) {
            try {
                for (std::size_t i = 0; i < batch->count; ++i) {
                    const RawItem& item = batch->items[i];
                    const int itemId = item.itemId;
                    if (control.keepGoing && !control.keepGoing(itemId)) {
                        summary.stopped = true;
                        break;
                    }
                    if (!item.wanted)
                        continue;
                    const bool hit = (request.scopeTitle && found(item.title)) ||
                                     (request.scopeDescription && found(item.description)) ||
                                     (request.scopeAuthor && found(item.author));
                    if (!hit)
                        continue;
                    ++summary.hits;
                    if (control.onHit)
                        control.onHit(SearchHit{itemId, item.feedId, DecodeUtf8(item.timestamp),
                                                DecodeUtf8(item.title), DecodeUtf8(item.author),
                                                item.read});
                }
            } catch (...) {
                testFailure = std::current_exception();
            }
            if (summary.stopped || testFailure) {
                // The reader ends at its next item, or when it next waits for a batch.
                stopReading.store(true);
                empty.Close();
            }
        }
        batch->count = 0;
        empty.Push(batch);
    }
    reader.join();
    if (testFailure)
        std::rethrow_exception(testFailure);
    if (readFailure)
        std::rethrow_exception(readFailure);
    return summary;
}

namespace {

template <typename Rows> std::vector<int> OrderOf(const Rows& rows, int column) {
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

} // namespace

std::vector<int> SearchResultOrder(const std::vector<SearchResultRow>& rows, int column) {
    return OrderOf(rows, column);
}

std::vector<int> SearchResultOrder(const std::deque<SearchResultRow>& rows, int column) {
    return OrderOf(rows, column);
}
