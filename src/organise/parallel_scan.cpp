#include "organise/parallel_scan.h"

#include "core/text_helpers.h"
#include "store/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

/// Ids per chunk: small enough that the first hits and a stop come within milliseconds, large
/// enough that a chunk's query and hand-over cost nothing beside its rows.
constexpr int kChunkIds = 2048;
/// Candidates per chunk: about as many rows as a chunk of the scan holds where a common word
/// is found.
constexpr std::size_t kCandidatesPerChunk = 1024;
/// Chunks each worker may be ahead of the caller: enough that no worker waits for a slower
/// neighbour's chunk to be taken, few enough to bound the memory the hits in flight use.
constexpr int kChunksAheadPerWorker = 4;

/// Thrown inside a chunk's row loop to end its query when the scan is over.
struct StopScan {};

/// One chunk's outcome: every stored id it covers (the caller reports each one to
/// `keepGoing`) and its hits, both ascending.
struct Chunk {
    std::vector<int> ids;
    std::vector<SearchHit> hits;
    std::exception_ptr failure;
    bool ready = false;
};

/// The chunks between the workers and the caller: chunk k lives in slot k modulo the window,
/// and a worker may only take chunk k once chunk k minus the window has been merged.
class ChunkWindow {
public:
    ChunkWindow(int chunkCount, int window)
        : m_slots(static_cast<std::size_t>(window)), m_chunkCount(chunkCount), m_window(window) {}

    /// The next chunk to work on, or -1 when there is none or the scan is over.
    int Take() {
        std::unique_lock lock(m_mutex);
        m_slotFree.wait(lock, [this] {
            return m_over || m_nextToTake >= m_chunkCount ||
                   m_nextToTake < m_nextToMerge + m_window;
        });
        if (m_over || m_nextToTake >= m_chunkCount)
            return -1;
        return m_nextToTake++;
    }
    /// The slot of a taken chunk; only its worker touches it until `Finish`.
    Chunk& Slot(int chunk) { return m_slots[static_cast<std::size_t>(chunk % m_window)]; }
    void Finish(int chunk) {
        {
            const std::lock_guard lock(m_mutex);
            Slot(chunk).ready = true;
        }
        m_chunkReady.notify_one();
    }
    /// Waits for chunk `chunk`, the next one in order, to be finished.
    Chunk& WaitFor(int chunk) {
        std::unique_lock lock(m_mutex);
        Chunk& slot = Slot(chunk);
        m_chunkReady.wait(lock, [&slot] { return slot.ready; });
        return slot;
    }
    /// The next chunk in order has been handed on; its slot is free for a later one.
    void Merged(int chunk) {
        {
            const std::lock_guard lock(m_mutex);
            Chunk& slot = Slot(chunk);
            slot.ready = false;
            slot.ids.clear();
            slot.hits.clear();
            ++m_nextToMerge;
        }
        m_slotFree.notify_all();
    }
    /// Ends the scan: workers take no further chunk and leave the one they read.
    void End() {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_overFlag.store(true, std::memory_order_relaxed);
        m_slotFree.notify_all();
    }
    [[nodiscard]] bool Over() const { return m_overFlag.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    std::condition_variable m_slotFree;
    std::condition_variable m_chunkReady;
    std::vector<Chunk> m_slots;
    const int m_chunkCount;
    const int m_window;
    int m_nextToTake = 0;
    int m_nextToMerge = 0;
    bool m_over = false;
    std::atomic<bool> m_overFlag{false};
};

/// Which items the chunks cover: every stored id from 1 to `highestItemId`, or only the ids
/// `candidates` lists (ascending).
struct ChunkPlan {
    int highestItemId = 0;
    std::optional<std::span<const int>> candidates;

    [[nodiscard]] int ChunkCount() const {
        if (candidates)
            return static_cast<int>((candidates->size() + kCandidatesPerChunk - 1) /
                                    kCandidatesPerChunk);
        return highestItemId <= 0 ? 0 : 1 + (highestItemId - 1) / kChunkIds;
    }
};

/// Reads chunk `chunk` of `plan` on `db` and tests its items with `found`, filling `slot`;
/// throws `StopScan` when `window` ends the scan in the middle.
template <typename Found>
void ReadChunk(TSQLiteDatabase& db, const ChunkPlan& plan, int chunk, const SearchRequest& request,
               const Found& found, Chunk& slot, const ChunkWindow* window) {
    const auto onRow = [&](const TSQLiteRow& row) {
        if (window != nullptr && window->Over())
            throw StopScan{};
        const int itemId = row.IntegerField(0);
        slot.ids.push_back(itemId);
        const int feedId = row.IntegerField(1);
        if (request.feeds.count(feedId) == 0)
            return;
        const bool hit = (request.scopeTitle && found(row.TextView(3))) ||
                         (request.scopeDescription && found(row.TextView(4))) ||
                         (request.scopeAuthor && found(row.TextView(5)));
        if (hit)
            slot.hits.push_back(SearchHit{itemId, feedId, DecodeUtf8(row.TextView(2)),
                                          DecodeUtf8(row.TextView(3)), DecodeUtf8(row.TextView(5)),
                                          row.IntegerField(6)});
    };
    if (plan.candidates) {
        const std::size_t first = static_cast<std::size_t>(chunk) * kCandidatesPerChunk;
        const std::span<const int> ids = plan.candidates->subspan(
            first, std::min(kCandidatesPerChunk, plan.candidates->size() - first));
        db.ForEachRow("SELECT item_id, feed_id, timestamp, title, description, author, read FROM "
                      "items WHERE item_id IN (SELECT value FROM json_each(?)) ORDER BY item_id",
                      {JsonIdArray(ids)}, onRow);
        return;
    }
    const int first = 1 + chunk * kChunkIds;
    const int last = std::min(plan.highestItemId, first + kChunkIds - 1);
    db.ForEachRow("SELECT item_id, feed_id, timestamp, title, description, author, read FROM "
                  "items WHERE item_id BETWEEN ? AND ? ORDER BY item_id",
                  {first, last}, onRow);
}

/// One worker: takes chunks until none is left, reading and testing each on its own
/// connection with its own pattern.
void ReadChunks(const std::string& databasePath, const SearchRequest& request,
                const ChunkPlan& plan, ChunkWindow& window) {
    std::unique_ptr<TSQLiteDatabase> db;
    std::optional<QRegularExpression> pattern;
    QString buffer;
    const auto found = [&](std::string_view text) {
        return pattern->match(DecodeUtf8Into(buffer, text)).hasMatch();
    };
    for (int chunk = window.Take(); chunk >= 0; chunk = window.Take()) {
        Chunk& slot = window.Slot(chunk);
        try {
            if (!db) {
                db = std::make_unique<TSQLiteDatabase>(databasePath, DatabaseAccess::ReadOnly);
                // Read through the connection's own small page cache, not a mapping of the file:
                // a mapping made for one search costs the kernel more in mapping and unmapping
                // the scattered pages than copying them does (measured: 15 % of a common word).
                // One snapshot for all of this worker's chunks, as one query would read.
                db->Execute("BEGIN");
                pattern = BuildSearchPattern(request);
            }
            ReadChunk(*db, plan, chunk, request, found, slot, &window);
        } catch (const StopScan&) {
            return;
        } catch (...) {
            // The caller raises it when it reaches this chunk; the chunks before it stand.
            slot.failure = std::current_exception();
            window.Finish(chunk);
            return;
        }
        window.Finish(chunk);
    }
}

/// Hands one chunk's ids and hits to the callbacks, in id order; false once `keepGoing`
/// refused.
bool DeliverChunk(Chunk& chunk, const SearchControl& control, SearchSummary& summary) {
    auto hit = chunk.hits.begin();
    for (const int itemId : chunk.ids) {
        if (control.keepGoing && !control.keepGoing(itemId)) {
            summary.stopped = true;
            return false;
        }
        if (hit == chunk.hits.end() || hit->itemId != itemId)
            continue;
        ++summary.hits;
        if (control.onHit)
            control.onHit(std::move(*hit));
        ++hit;
    }
    return true;
}

SearchSummary RunChunks(const std::string& databasePath, const SearchRequest& request,
                        const SearchControl& control, const ChunkPlan& plan, int workers) {
    SearchSummary summary;
    summary.highestItemId = plan.highestItemId;
    const int chunkCount = plan.ChunkCount();
    if (chunkCount == 0)
        return summary;
    workers = std::clamp(workers, 1, chunkCount);
    ChunkWindow window(chunkCount, workers * kChunksAheadPerWorker);
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] { ReadChunks(databasePath, request, plan, window); });

    std::exception_ptr failure;
    try {
        for (int chunk = 0; chunk < chunkCount && !summary.stopped; ++chunk) {
            Chunk& slot = window.WaitFor(chunk);
            if (slot.failure) {
                failure = slot.failure;
                break;
            }
            DeliverChunk(slot, control, summary);
            window.Merged(chunk);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    window.End();
    threads.clear();
    if (failure)
        std::rethrow_exception(failure);
    return summary;
}

} // namespace

int ScanWorkerCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool CanScanInParallel(TSQLiteDatabase& db) {
    const char* const file = sqlite3_db_filename(db.Handle(), "main");
    // A transaction that only reads is no obstacle (the index falls back to the scan inside
    // one); one that has written holds rows the other connections cannot see.
    return file != nullptr && *file != '\0' &&
           sqlite3_txn_state(db.Handle(), "main") != SQLITE_TXN_WRITE;
}

SearchSummary RunParallelScan(const std::string& databasePath, const SearchRequest& request,
                              const SearchControl& control, int highestItemId, int workers) {
    return RunChunks(databasePath, request, control, ChunkPlan{highestItemId, std::nullopt},
                     workers);
}

SearchSummary TestCandidateItems(TSQLiteDatabase& db, const SearchRequest& request,
                                 const QRegularExpression& pattern, const SearchControl& control,
                                 std::span<const int> candidates, int highestItemId, int workers) {
    const ChunkPlan plan{highestItemId, candidates};
    if (workers > 1 && CanScanInParallel(db))
        return RunChunks(db.Path(), request, control, plan, workers);
    SearchSummary summary;
    summary.highestItemId = highestItemId;
    QString buffer;
    const auto found = [&](std::string_view text) {
        return pattern.match(DecodeUtf8Into(buffer, text)).hasMatch();
    };
    Chunk chunk;
    for (int k = 0; k < plan.ChunkCount(); ++k) {
        chunk.ids.clear();
        chunk.hits.clear();
        ReadChunk(db, plan, k, request, found, chunk, nullptr);
        if (!DeliverChunk(chunk, control, summary))
            break;
    }
    return summary;
}
