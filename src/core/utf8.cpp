/*
 * Checks and repairs UTF-8 byte by byte: Utf8SequenceLength judges one sequence, and the other two
 * functions walk the text with it, either stopping at the first bad byte or replacing each bad
 * byte.
 */
#include "core/utf8.h"

// The text must not be empty, since the lead byte is read unchecked; narrowed second-byte ranges
// reject forms: after E0 it must be A0 or above (no overlong), after ED at most 9F (no
// surrogates), after F0 at least 90, after F4 at most 8F (nothing past U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const auto continuation = [&](std::size_t i, unsigned char low = 0x80,
                                  unsigned char high = 0xBF) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

std::size_t ValidUtf8Length(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos; // the usual case, without the sequence check
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0)
            break;
        pos += length;
    }
    return pos;
}

std::string RepairedUtf8(std::string_view text) {
    std::size_t pos = ValidUtf8Length(text);
    std::string repaired(text.substr(0, pos));
    while (pos < text.size()) {
        // A bad byte costs one replacement and one byte, then matching resumes there: a cut-off E2
        // 82 becomes two replacements.
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";
            ++pos;
        } else {
            repaired += text.substr(pos, length);
            pos += length;
        }
    }
    return repaired;
}
