/*
 * WaitForWork returns true for work and false for a stop; it drops the mutex only around WentIdle,
 * and the wait's predicate tests again afterwards, so work added meanwhile is still seen.
 */
#include "workers/worker_thread.h"

void WorkerThread::Wake() {
    ChangeAndWake([] {});
}

void WorkerThread::RequestStop() {
    ChangeAndWake([this] { m_stopRequested = true; });
}

bool WorkerThread::WaitForWork() {
    std::unique_lock lock(m_mutex);
    if (m_stopRequested)
        return false;
    if (HasWork()) {
        m_idle = false;
        return true;
    }
    m_idle = true;
    lock.unlock();
    WentIdle();
    lock.lock();
    m_wake.wait(lock, [this] { return m_stopRequested || HasWork(); });
    if (m_stopRequested)
        return false;
    m_idle = false;
    return true;
}
