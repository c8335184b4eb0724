#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// Which queued feed starts next: the hosts that have queued feeds take turns, one feed per
/// turn, and a host's feeds start in queue order. A queue that holds a host's feeds together
/// (as an address index returns them) would otherwise give the first hosts every free slot
/// and leave the last ones to run alone at the end, a few slots busy and the rest idle.
///
/// The turn is kept from one choosing to the next, so a host served last time waits for the
/// others. Plain data, no locking: the download worker uses it on the main thread only.
class HostRoundRobin {
public:
    /// The queue as it is now: each feed waiting to start with its host, in queue order.
    /// Hosts new to the turn join it at the end; hosts with nothing queued leave it.
    void Load(const std::vector<std::pair<int, std::string>>& queued);
    /// The first feed of the next host in turn for which `hasRoom` holds, taken out of the
    /// loaded queue; none when no host with queued feeds has room. The turn moves past that
    /// host.
    [[nodiscard]] std::optional<std::pair<int, std::string>>
    Next(const std::function<bool(const std::string& host)>& hasRoom);
    /// Hosts that take turns now.
    [[nodiscard]] std::size_t Hosts() const { return m_turn.size(); }

private:
    std::vector<std::string> m_turn; // hosts in the order they first queued a feed
    std::size_t m_next = 0;          // index in m_turn of the host whose turn comes next
    std::unordered_map<std::string, std::deque<int>> m_queued;
};
