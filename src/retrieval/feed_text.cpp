/*
 * Cleans, caps and decodes texts taken from feed documents before they are stored. NeedsCleaning
 * and CleanStoredText share FirstToClean, so both agree on which texts change, and a text with
 * neither a forbidden control nor a C2 80–9F pair is left uncopied. CleanStoredText keeps the
 * untouched prefix as is and rewrites only from the first byte to clean. DecodeValidBase64 builds
 * its bytes in a local string and moves them into `decoded` only once the whole input has passed
 * its checks.
 */
#include "retrieval/feed_text.h"

#include "core/charset.h"
#include "core/utf8.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsForbiddenControl(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

/// C2 80 … C2 9F: U+0080–U+009F.
bool IsC1At(std::string_view text, std::size_t i) {
    // The bound check keeps a lone C2 as the last byte from reading past the end.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        // Writes at most three bytes, so only code points below U+10000 are encoded.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    // Both alphabets are accepted: '+' or '-' for 62, '/' or '_' for 63.
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Where the first character `CleanStoredText` changes stands; the size when there is none.
std::size_t FirstToClean(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && !IsForbiddenControl(static_cast<unsigned char>(text[first])) &&
           !IsC1At(text, first))
        ++first;
    return first;
}

} // namespace

bool NeedsCleaning(std::string_view text) {
    return FirstToClean(text) != text.size();
}

void CleanStoredText(std::string& text) {
    const std::size_t first = FirstToClean(text);
    if (first == text.size())
        return; // the usual case: nothing to copy
    std::string out(text, 0, first);
    out.reserve(text.size());
    for (std::size_t i = first; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsForbiddenControl(byte))
            continue;
        if (IsC1At(text, i)) {
            // The two-byte C1 sequence becomes the UTF-8 of the windows-1252 character for its
            // second byte; ++i then skips that second byte.
            AppendUtf8(out, Windows1252Character(static_cast<unsigned char>(text[i + 1])));
            ++i;
            continue;
        }
        out += text[i];
    }
    text = std::move(out);
}

void CapCharacters(std::string& text, std::size_t maxCharacters) {
    if (text.size() <= maxCharacters)
        return; // fewer bytes than the cap: fewer characters too
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that does not continue a sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == maxCharacters) {
            text.resize(i);
            return;
        }
    }
}

bool DecodeValidBase64(std::string_view text, std::string& decoded) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t symbols = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (IsBlank(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(c);
        // Once any '=' has been seen, a later symbol fails, while blanks and further '=' are still
        // allowed.
        if (value < 0 || padding > 0)
            return false; // not of the alphabet, or a symbol after the padding
        ++symbols;
        // At most 13 bits are pending after each step, so keeping the low 24 loses none still
        // needed.
        bits = ((bits << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    // One symbol left over carries fewer than eight bits; padding fills a quantum, no more.
    if (symbols == 0 || symbols % 4 == 1 || padding > 2 ||
        (padding > 0 && (symbols + padding) % 4 != 0))
        return false;
    decoded = std::move(out);
    return true;
}
