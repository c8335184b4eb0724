#pragma once

#include "organise/search.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

/// Runs one search off the interface thread. It reads through a connection of its own, opened
/// read-only on the same file: the file is in WAL mode, so the scan sees one snapshot of the
/// items while the program goes on writing through the main connection, and nothing waits for
/// anything. The interface side polls `TakeHits` and the counters as often as it redraws;
/// `finished()` tells it the scan is over.
class TSearchThread : public QThread {
    Q_OBJECT
public:
    /// `highestItemId` is the end of the scan, read by the caller on its own connection so the
    /// progress range is known before the thread starts.
    TSearchThread(QString databasePath, SearchRequest request, int highestItemId,
                  QObject* parent = nullptr);
    ~TSearchThread() override;

    /// Asks the scan to end; it does so before testing its next item. Any thread.
    void RequestStop() { m_stop.store(true); }
    [[nodiscard]] bool StopRequested() const { return m_stop.load(); }

    /// The id of the item being tested, 0 before the first; the highest id once done.
    [[nodiscard]] int Position() const { return m_position.load(); }
    [[nodiscard]] int HighestItemId() const { return m_highestItemId; }
    /// Hits found so far, taken or not.
    [[nodiscard]] int HitCount() const { return m_hitCount.load(); }
    /// The hits found since the last call, in ascending item id. Any thread.
    [[nodiscard]] std::vector<SearchHit> TakeHits();
    /// Why the scan ended early, when the database failed; empty otherwise. Read after
    /// `finished()`.
    [[nodiscard]] QString Failure() const { return m_failure; }

    /// The scan's threads run at this niceness (Linux), above the interface thread's.
    static constexpr int kSearchNiceness = 5;

protected:
    void run() override;

private:
    const QString m_databasePath;
    const SearchRequest m_request;
    const int m_highestItemId;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_position{0};
    std::atomic<int> m_hitCount{0};
    std::mutex m_hitsMutex;
    std::vector<SearchHit> m_hits;
    QString m_failure;
};
