/*
 * Works out an XML document's charset from its first bytes and its declaration, then converts the
 * document to UTF-8. `DetectXmlCharset` tries the signature table first, then the declaration's
 * encoding pseudo-attribute, and falls back to UTF-8. `DecodeXmlDocument` repeats the signature
 * lookup so it can strip a byte-order mark, and reads undeclared text that fails UTF-8 validation
 * as windows-1252. Every return path of the decoder ends in `ValidUtf8`.
 */
#include "exchange/xml_charset.h"

#include "core/charset.h"
#include "core/utf8.h"

#include <QString>

#include <array>
#include <optional>

namespace {

// `isMark` false entries are the document's own opening characters in a wide encoding, so they
// stay part of the text.
struct Signature {
    std::string_view bytes;
    const char* charset;
    bool isMark; // a byte-order mark, removed before decoding
};

// Longest first: the UTF-32 LE mark begins with the UTF-16 LE one.
constexpr std::array kSignatures = {
    Signature{std::string_view("\x00\x00\xFE\xFF", 4), "utf-32be", true},
    Signature{std::string_view("\xFF\xFE\x00\x00", 4), "utf-32le", true},
    Signature{std::string_view("\xEF\xBB\xBF", 3), "utf-8", true},
    Signature{std::string_view("\xFE\xFF", 2), "utf-16be", true},
    Signature{std::string_view("\xFF\xFE", 2), "utf-16le", true},
    Signature{std::string_view("\x00\x00\x00\x3C", 4), "utf-32be", false},
    Signature{std::string_view("\x3C\x00\x00\x00", 4), "utf-32le", false},
    Signature{std::string_view("\x00\x3C\x00\x3F", 4), "utf-16be", false},
    Signature{std::string_view("\x3C\x00\x3F\x00", 4), "utf-16le", false},
};

// The first match in table order wins, so a longer pattern must come before any pattern that is
// its prefix.
std::optional<Signature> FindSignature(std::string_view document) {
    for (const Signature& signature : kSignatures) {
        if (document.starts_with(signature.bytes))
            return signature;
    }
    return std::nullopt;
}

// The four characters XML counts as white space.
bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Plain ASCII mapping, so the result does not depend on the locale.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

/// XML's EncName: a letter, then letters, digits, ".", "_" and "-".
bool IsEncodingName(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (name.empty() || !letter(name[0]))
        return false;
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

/// The encoding the declaration at the start of `document` names, empty when there is no
/// declaration or it names none.
std::string DeclaredEncoding(std::string_view document) {
    // The size check comes before reading `document[5]`. `"<?xml-stylesheet"` is rejected here
    // because its sixth character is not blank.
    if (!document.starts_with("<?xml") || document.size() < 6 || !IsXmlBlank(document[5]))
        return {};
    const std::size_t end = document.find("?>");
    // Without `"?>"`, `end` is npos and `substr` keeps the rest of the document, so the scan runs
    // to the end.
    const std::string_view declaration = document.substr(0, end);
    // Pseudo-attributes: name, blanks, "=", blanks, a quoted value.
    std::size_t pos = 5;
    // Each pass reads one name/value pair; the loop returns at the first malformed pair or at the
    // `encoding` pair.
    while (pos < declaration.size()) {
        while (pos < declaration.size() && IsXmlBlank(declaration[pos]))
            ++pos;
        const std::size_t nameStart = pos;
        while (pos < declaration.size() && !IsXmlBlank(declaration[pos]) && declaration[pos] != '=')
            ++pos;
        const std::string_view name = declaration.substr(nameStart, pos - nameStart);
        while (pos < declaration.size() && IsXmlBlank(declaration[pos]))
            ++pos;
        // This is also reached after trailing blanks at the declaration's end, with an empty name;
        // that only ends the search, since an encoding found earlier has already returned.
        if (pos >= declaration.size() || declaration[pos] != '=')
            return {};
        ++pos;
        while (pos < declaration.size() && IsXmlBlank(declaration[pos]))
            ++pos;
        if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\''))
            return {};
        const char quote = declaration[pos++];
        // The value ends at the next matching quote, so a single-quoted value may hold double
        // quotes.
        const std::size_t close = declaration.find(quote, pos);
        if (close == std::string_view::npos)
            return {};
        const std::string_view value = declaration.substr(pos, close - pos);
        pos = close + 1;
        // Only the first `encoding` pair counts. `encoding="ISO-8859-1"` gives `"iso-8859-1"`, and
        // an invalid name gives empty, as if none were declared.
        if (name == "encoding")
            return IsEncodingName(value) ? AsciiLowered(value) : std::string();
    }
    return {};
}

// Names of 16- or 32-bit charsets, which cannot truly describe the 8-bit text they were just read
// from.
bool IsWideCharset(std::string_view charset) {
    return charset.starts_with("utf-16") || charset.starts_with("utf-32") ||
           charset.starts_with("ucs-2") || charset.starts_with("ucs-4") || charset == "unicode";
}

bool IsValidUtf8(std::string_view text) {
    return ValidUtf8Length(text) == text.size();
}

std::string ValidUtf8(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : RepairedUtf8(text);
}

} // namespace

std::string DetectXmlCharset(std::string_view document) {
    // A signature outranks any declaration.
    if (const std::optional<Signature> signature = FindSignature(document))
        return signature->charset;
    const std::string declared = DeclaredEncoding(document);
    if (declared.empty() || IsWideCharset(declared))
        return "utf-8";
    return declared;
}

std::string DecodeXmlDocument(std::string_view document) {
    // Looked up again because `DetectXmlCharset` returns only the name, while stripping depends on
    // `isMark`.
    const std::optional<Signature> signature = FindSignature(document);
    std::string charset = DetectXmlCharset(document);
    // Only byte-order marks are removed; the other patterns are the opening `"<?"` characters and
    // must reach the converter.
    if (signature && signature->isMark)
        document.remove_prefix(signature->bytes.size());
    if (charset == "utf-8" || charset == "utf8") {
        // Undeclared, unmarked text that fails validation is the only case that falls to
        // windows-1252. A declaration naming utf-16 in 8-bit text still counts as declared here,
        // so it stays on the UTF-8 path.
        if (signature || !DeclaredEncoding(document).empty() || IsValidUtf8(document))
            return ValidUtf8(document);
        charset = "windows-1252";
    }
    // The charset name is ASCII, from the table or checked by `IsEncodingName`, so passing it as
    // Latin-1 keeps it intact.
    const QByteArray converted =
        ConvertToUtf8(QByteArrayView(document.data(), static_cast<qsizetype>(document.size())),
                      QString::fromLatin1(charset.data(), static_cast<qsizetype>(charset.size())));
    // A charset iconv does not know leaves the bytes as they were; they must still be UTF-8.
    return ValidUtf8(
        std::string_view(converted.constData(), static_cast<std::size_t>(converted.size())));
}
