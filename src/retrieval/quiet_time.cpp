/*
 * Keeps the last 64 first-byte times and takes the quiet time from their median, multiplied by
 * four and held between 250 ms and the setting.
 */
#include "retrieval/quiet_time.h"

#include <algorithm>
#include <vector>

void QuietTime::Heard(std::chrono::milliseconds firstByteAfter) {
    m_recent.push_back(firstByteAfter);
    if (m_recent.size() > kRemembered)
        m_recent.pop_front();
}

std::chrono::milliseconds QuietTime::After(std::chrono::milliseconds longest) const {
    if (m_recent.size() < kEnoughAnswers)
        return longest;
    std::vector<std::chrono::milliseconds> sorted(m_recent.begin(), m_recent.end());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    // For example, a median of 100 ms gives 400 ms, and a median of 30 ms gives 120 ms, which is
    // raised to 250 ms.
    return std::min(longest, std::max(kShortest, *middle * kFactor));
}
