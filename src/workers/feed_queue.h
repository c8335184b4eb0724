#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

/// An in-memory first-in first-out list of feed ids shared between the main thread and a
/// worker. The head stays in place while its feed is worked on and is removed only when the
/// worker is done with it, so producers see that the feed is still in hand. Every operation
/// holds the queue's own mutex for that one operation only.
class FeedQueue {
public:
    [[nodiscard]] bool Contains(int feedId) const;
    /// Appends unless the id is already queued; returns whether it was appended.
    bool AppendIfAbsent(int feedId);
    [[nodiscard]] std::optional<int> Head() const;
    /// Removes the head; does nothing on an empty queue.
    void RemoveHead();
    /// Removes the head only when it is `feedId`, so a worker never drops a feed it did not
    /// handle.
    bool RemoveHeadIf(int feedId);
    /// Removes the feed wherever it is: a worker that has several feeds in hand at once ends
    /// them in any order.
    bool Remove(int feedId);
    [[nodiscard]] std::size_t Size() const;
    [[nodiscard]] bool Empty() const;
    [[nodiscard]] std::vector<int> Snapshot() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_ids;
};
