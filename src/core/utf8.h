#pragma once

#include <string>
#include <string_view>

// UTF-8 checks shared by the feed reader and the exchange readers and writers.

/// Length of the well-formed UTF-8 sequence at the start of `text` (not empty), 0 when there
/// is none (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut off).
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text);

/// Length of the longest start of `text` made of well-formed UTF-8 sequences.
[[nodiscard]] std::size_t ValidUtf8Length(std::string_view text);

/// `text` with every byte that belongs to no well-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string RepairedUtf8(std::string_view text);
