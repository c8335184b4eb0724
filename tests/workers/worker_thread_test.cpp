#include "workers/feed_queue.h"
#include "workers/worker_thread.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Long enough for any wait a working worker needs on a loaded machine; only a fault uses it.
constexpr int kDeadlineMs = 10000;

/// Waits until `done` holds or the deadline passes; true when it holds.
template <typename Condition> bool WaitUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/// A worker that counts the units of work given to it through `Give`.
class CountingWorker : public WorkerThread {
public:
    ~CountingWorker() override {
        RequestStop();
        wait();
    }

    void Give(int units) {
        ChangeAndWake([&] { m_pending += units; });
    }
    [[nodiscard]] int Done() const { return m_done.load(); }
    [[nodiscard]] int IdleTimes() const { return m_idleTimes.load(); }

    /// Work given the first time the worker is about to sleep: a producer that appends just
    /// between the worker's last look and its wait.
    int givenWhileFallingAsleep = 0;

protected:
    bool HasWork() const override { return m_pending > 0; }
    void WentIdle() override {
        if (m_idleTimes++ == 0 && givenWhileFallingAsleep > 0)
            Give(givenWhileFallingAsleep);
    }
    void run() override {
        while (WaitForWork()) {
            {
                const std::lock_guard lock(m_mutex);
                --m_pending;
            }
            ++m_done;
        }
    }

private:
    int m_pending = 0; // guarded by m_mutex
    std::atomic<int> m_done{0};
    std::atomic<int> m_idleTimes{0};
};

/// A worker that takes feed ids off a shared queue, one at a time, in queue order.
class QueueWorker : public WorkerThread {
public:
    explicit QueueWorker(FeedQueue& queue) : m_queue(queue) {}
    ~QueueWorker() override {
        RequestStop();
        wait();
    }
    [[nodiscard]] std::vector<int> Taken() const {
        const std::lock_guard lock(m_takenMutex);
        return m_taken;
    }
    [[nodiscard]] std::size_t TakenCount() const { return Taken().size(); }

protected:
    bool HasWork() const override { return !m_queue.Empty(); }
    void run() override {
        while (WaitForWork()) {
            const std::optional<int> head = m_queue.Head();
            if (!head)
                continue;
            {
                const std::lock_guard lock(m_takenMutex);
                m_taken.push_back(*head);
            }
            m_queue.RemoveHeadIf(*head);
        }
    }

private:
    FeedQueue& m_queue;
    mutable std::mutex m_takenMutex;
    std::vector<int> m_taken;
};

} // namespace

TEST(WorkerThread, WorkGivenWhileTheWorkerFallsAsleepIsDone) {
    // Work appended after the worker found none and before it sleeps must wake it: the
    // worker looks again under its own mutex before waiting.
    CountingWorker worker;
    worker.givenWhileFallingAsleep = 3;
    worker.start();
    ASSERT_TRUE(WaitUntil([&] { return worker.Done() == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return worker.IsIdle(); }));

    // And every later wake-up, however close to the previous one, is taken too.
    for (int i = 0; i < 500; ++i)
        worker.Give(1);
    EXPECT_TRUE(WaitUntil([&] { return worker.Done() == 503; }));
}

TEST(WorkerThread, AStopRequestEndsASleepingWorker) {
    CountingWorker worker;
    EXPECT_TRUE(worker.IsIdle()) << "a worker not started counts as idle";
    worker.start();
    ASSERT_TRUE(WaitUntil([&] { return worker.IdleTimes() > 0 && worker.IsIdle(); }));
    worker.RequestStop();
    EXPECT_TRUE(worker.StopRequested());
    EXPECT_TRUE(worker.wait(QDeadlineTimer(kDeadlineMs)));
    EXPECT_EQ(worker.Done(), 0);
}

TEST(WorkerThread, AStopRequestBeforeTheFirstWaitEndsTheWorkerWithItsWorkLeft) {
    CountingWorker worker;
    worker.Give(5);
    worker.RequestStop();
    worker.start();
    EXPECT_TRUE(worker.wait(QDeadlineTimer(kDeadlineMs)));
    EXPECT_EQ(worker.Done(), 0);
}

TEST(WorkerThread, ManyProducersAndOneConsumerLoseNothing) {
    constexpr int kProducers = 4;
    constexpr int kIdsEach = 2000;
    FeedQueue queue;
    QueueWorker worker(queue);
    worker.start();

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, &worker, p] {
            for (int i = 0; i < kIdsEach; ++i) {
                queue.AppendIfAbsent(p * kIdsEach + i);
                worker.Wake();
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    ASSERT_TRUE(WaitUntil([&] { return worker.TakenCount() == kProducers * kIdsEach; }))
        << "taken " << worker.TakenCount();
    EXPECT_TRUE(queue.Empty());

    // Each id once, and each producer's ids in the order it appended them.
    const std::vector<int> taken = worker.Taken();
    EXPECT_EQ(std::set<int>(taken.begin(), taken.end()).size(), taken.size());
    std::vector<int> last(kProducers, -1);
    for (const int id : taken) {
        const int producer = id / kIdsEach;
        EXPECT_GT(id, last[static_cast<std::size_t>(producer)]);
        last[static_cast<std::size_t>(producer)] = id;
    }
}
