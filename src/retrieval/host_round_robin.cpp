/*
 * Keeps a fair turn among hosts across calls: Load rebuilds each host's feed queue and prunes the
 * turn, and Next serves the first host from m_next that has both feeds and room.
 */
#include "retrieval/host_round_robin.h"

#include <unordered_set>

void HostRoundRobin::Load(const std::vector<std::pair<int, std::string>>& queued) {
    m_queued.clear();
    const std::unordered_set<std::string> inTurn(m_turn.begin(), m_turn.end());
    for (const auto& [feedId, host] : queued) {
        const auto [entry, added] = m_queued.try_emplace(host);
        if (added && !inTurn.contains(host))
            m_turn.push_back(host);
        entry->second.push_back(feedId);
    }
    // A host leaves the turn with its last queued feed; the host whose turn is next keeps it.
    std::vector<std::string> kept;
    kept.reserve(m_queued.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < m_turn.size(); ++i) {
        // For example, with turn [a,b,c], m_next 2 and b gone, kept is [a,c] and next 1, so c
        // keeps its turn.
        if (i == m_next)
            next = kept.size();
        if (m_queued.contains(m_turn[i]))
            kept.push_back(std::move(m_turn[i]));
    }
    m_turn = std::move(kept);
    m_next = m_turn.empty() ? 0 : next % m_turn.size();
}

std::optional<std::pair<int, std::string>>
HostRoundRobin::Next(const std::function<bool(const std::string& host)>& hasRoom) {
    for (std::size_t k = 0; k < m_turn.size(); ++k) {
        const std::size_t index = (m_next + k) % m_turn.size();
        const std::string& host = m_turn[index];
        std::deque<int>& feeds = m_queued[host];
        if (feeds.empty() || !hasRoom(host))
            continue;
        const int feedId = feeds.front();
        feeds.pop_front();
        // The turn moves past the served host only; skipped hosts keep their places.
        m_next = (index + 1) % m_turn.size();
        return std::pair{feedId, host};
    }
    return std::nullopt;
}
