#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

/// A worker that sleeps while it has nothing to do. `HasWork` is tested under the worker's own
/// mutex, and every producer takes that mutex before it notifies (`Wake`), so work appended
/// while the worker is about to sleep is never missed.
class WorkerThread : public QThread {
public:
    /// Wakes the worker to test for work again (cheap; harmless when it is busy).
    void Wake();
    /// Asks the loop to end at its next wait or check; the caller then waits for the thread.
    void RequestStop();
    [[nodiscard]] bool StopRequested() const { return m_stopRequested.load(); }
    /// True while the worker sleeps for lack of work (or is not started).
    [[nodiscard]] bool IsIdle() const { return m_idle.load(); }

protected:
    /// Returns when there is work (true) or a stop was asked for (false).
    bool WaitForWork();
    /// Whether there is something to do now; called with `m_mutex` held.
    [[nodiscard]] virtual bool HasWork() const = 0;
    /// Called when the worker is about to sleep, without the mutex: the place to wake the
    /// workers that wait for this one to be idle.
    virtual void WentIdle() {}
    /// Runs `change` under the worker's mutex, then wakes it.
    template <typename Change> void ChangeAndWake(Change&& change) {
        {
            const std::lock_guard lock(m_mutex);
            change();
        }
        m_wake.notify_all();
    }

    mutable std::mutex m_mutex;

private:
    std::condition_variable m_wake;
    std::atomic<bool> m_idle{true};
    std::atomic<bool> m_stopRequested{false};
};
