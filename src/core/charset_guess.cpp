#include "core/charset_guess.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>

namespace {

struct DetectorDeleter {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
};
using Detector = std::unique_ptr<uchardet, DetectorDeleter>;

// A handful of accented letters is not enough to tell one single-byte charset from another;
// below this the guess is left to the caller's default.
constexpr std::size_t kFewestNonAsciiBytes = 16;
// The detector settles long before this; a larger document only costs time.
constexpr std::size_t kMostBytesRead = std::size_t{1} << 20;
constexpr std::size_t kChunk = std::size_t{64} << 10;

} // namespace

std::string GuessCharset(std::string_view bytes) {
    bytes = bytes.substr(0, std::min(bytes.size(), kMostBytesRead));
    const auto nonAscii = static_cast<std::size_t>(
        std::ranges::count_if(bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    if (nonAscii < kFewestNonAsciiBytes)
        return {};
    const Detector detector(uchardet_new());
    if (!detector)
        return {};
    for (std::size_t from = 0; from < bytes.size(); from += kChunk) {
        const std::string_view chunk = bytes.substr(from, kChunk);
        if (uchardet_handle_data(detector.get(), chunk.data(), chunk.size()) != 0)
            return {};
    }
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    const std::string guess = name != nullptr ? name : "";
    if (guess.empty() || guess == "ASCII")
        return {};
    return guess;
}
