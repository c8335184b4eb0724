/*
 * Keeps an ordered list of feed ids, guarded by one mutex taken by every member, so each call is
 * atomic on its own. A `Head` followed by `RemoveHead` is not atomic as a pair; `RemoveHeadIf`
 * checks the head and pops it under a single lock.
 */
#include "workers/feed_queue.h"

#include <algorithm>

bool FeedQueue::Contains(int feedId) const {
    const std::lock_guard lock(m_mutex);
    // A linear search, so the cost grows with the queue length.
    return std::find(m_ids.begin(), m_ids.end(), feedId) != m_ids.end();
}

bool FeedQueue::AppendIfAbsent(int feedId) {
    const std::lock_guard lock(m_mutex);
    // An id already queued keeps its place and is not appended again.
    if (std::find(m_ids.begin(), m_ids.end(), feedId) != m_ids.end())
        return false;
    m_ids.push_back(feedId);
    return true;
}

std::optional<int> FeedQueue::Head() const {
    const std::lock_guard lock(m_mutex);
    if (m_ids.empty())
        return std::nullopt;
    return m_ids.front();
}

void FeedQueue::RemoveHead() {
    const std::lock_guard lock(m_mutex);
    // On an empty queue this does nothing.
    if (!m_ids.empty())
        m_ids.pop_front();
}

bool FeedQueue::RemoveHeadIf(int feedId) {
    const std::lock_guard lock(m_mutex);
    if (m_ids.empty() || m_ids.front() != feedId)
        return false;
    m_ids.pop_front();
    return true;
}

bool FeedQueue::Remove(int feedId) {
    const std::lock_guard lock(m_mutex);
    const auto found = std::find(m_ids.begin(), m_ids.end(), feedId);
    if (found == m_ids.end())
        return false;
    m_ids.erase(found);
    return true;
}

std::size_t FeedQueue::Size() const {
    const std::lock_guard lock(m_mutex);
    return m_ids.size();
}

bool FeedQueue::Empty() const {
    const std::lock_guard lock(m_mutex);
    return m_ids.empty();
}

std::vector<int> FeedQueue::Snapshot() const {
    const std::lock_guard lock(m_mutex);
    // The copy is made under the lock, front first, so callers can iterate it without holding the
    // mutex.
    return {m_ids.begin(), m_ids.end()};
}

void FeedQueue::Clear() {
    const std::lock_guard lock(m_mutex);
    m_ids.clear();
}
