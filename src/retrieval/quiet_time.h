#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

/// How long a transfer may hear nothing before it is taken for stalled and stops holding a slot
/// of its own. A fixed few seconds is long where servers answer within milliseconds: a hundred
/// stalled servers would each hold a slot for the whole of it, while hundreds of feeds that
/// take a tenth of that wait behind them. So the time follows how fast the servers of this
/// check first answered (four times the middle of the recent answers), never shorter than a
/// quarter of a second and never longer than the setting.
class QuietTime {
public:
    static constexpr std::size_t kRemembered = 64;
    /// Fewer answers than this say too little: the setting holds until then.
    static constexpr std::size_t kEnoughAnswers = 8;
    static constexpr std::chrono::milliseconds kShortest{250};
    static constexpr int kFactor = 4;

    /// One transfer's time until its first answer byte.
    void Heard(std::chrono::milliseconds firstByteAfter);
    /// The quiet time under the setting's `longest`.
    [[nodiscard]] std::chrono::milliseconds After(std::chrono::milliseconds longest) const;

private:
    std::deque<std::chrono::milliseconds> m_recent;
};
