#include "core/charset.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD"; // U+FFFD

struct IconvCloser {
    void operator()(std::remove_pointer_t<iconv_t>* handle) const { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

void AppendUtf8(QByteArray& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.append(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.append(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.append(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.append(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// glibc's UTF-7 decoder silently drops a "+" that opens no shifted sequence and a shifted
// sequence cut off in the middle of a character, so UTF-7 is decoded here. Every ASCII byte is
// taken directly, including those RFC 2152 would rather see encoded ("~", "\"), as lenient
// decoders do; ill-formed parts become U+FFFD.
QByteArray DecodeUtf7(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte != '+') {
            if (byte < 0x80)
                out.append(static_cast<char>(byte));
            else
                out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
            ++i;
            continue;
        }
        ++i;
        if (i < size && bytes[i] == '-') {
            out.append('+');
            ++i;
            continue;
        }
        if (i == size || Base64Value(bytes[i]) < 0) {
            out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
            continue;
        }

        // A shifted sequence: base64 of UTF-16 code units, surrogate pairs included.
        std::uint32_t bits = 0;
        int bitCount = 0;
        char16_t pendingHigh = 0; // 0: none waiting for its low half
        for (int value = 0; i < size && (value = Base64Value(bytes[i])) >= 0; ++i) {
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
            bitCount += 6;
            if (bitCount < 16)
                continue;
            bitCount -= 16;
            const auto unit = static_cast<char16_t>(bits >> bitCount);
            bits &= (1U << bitCount) - 1;
            if (pendingHigh) {
                if (IsLowSurrogate(unit)) {
                    AppendUtf8(out, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) +
                                        (char32_t(unit) - 0xDC00));
                    pendingHigh = 0;
                    continue;
                }
                out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
                pendingHigh = 0;
            }
            if (IsHighSurrogate(unit))
                pendingHigh = unit;
            else if (IsLowSurrogate(unit))
                out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
            else
                AppendUtf8(out, unit);
        }
        // A lone high surrogate, a partial code unit, or padding bits that are not zero.
        if (pendingHigh)
            out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
        if (bitCount >= 6 || bits != 0)
            out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
        // The "-" that closes a shifted sequence is absorbed; any other end byte is text.
        if (i < size && bytes[i] == '-')
            ++i;
    }
    return out;
}

QByteArray ConvertWithIconv(iconv_t converter, QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 2);
    // iconv's interface is not const-correct; it only reads the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    std::array<char, 16384> buffer{};
    bool flushing = false;
    for (;;) {
        char* outPos = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = flushing ? iconv(converter, nullptr, nullptr, &outPos, &outLeft)
                                            : iconv(converter, &in, &inLeft, &outPos, &outLeft);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer.data(), outPos - buffer.data());
        if (error == E2BIG)
            continue;
        if (flushing)
            break;
        if (error == EILSEQ) {
            // Replace one byte and resynchronise on the next, so nothing after it is lost.
            out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
            ++in;
            --inLeft;
            continue;
        }
        if (error != 0) // EINVAL: the input ends inside a character
            out.append(kReplacementUtf8.data(), kReplacementUtf8.size());
        flushing = true;
    }
    return out;
}

/// The lower-case name when it has the form of an XML encoding name, [A-Za-z][A-Za-z0-9._-]*.
/// Anything else never reaches iconv_open, which would read "" as the locale's charset and
/// "//IGNORE"-style suffixes as options.
std::optional<QByteArray> NormalisedName(QStringView name) {
    constexpr qsizetype kMaxNameLength = 64;
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return std::nullopt;
    QByteArray result;
    result.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!letter && (i == 0 || !other))
            return std::nullopt;
        result.append(static_cast<char>(letter && c <= u'Z' ? c - u'A' + u'a' : c));
    }
    return result;
}

bool IsLatin1Name(const QByteArray& name) {
    return name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" ||
           name == "latin1" || name == "latin-1" || name == "l1";
}

/// ISO-8859-1 as browsers read it: windows-1252, whose bytes 0x80–0x9F are the curly quotes,
/// dashes and euro sign that documents labelled Latin-1 actually carry. The five bytes
/// windows-1252 leaves unassigned keep their C1 meaning.
QByteArray DecodeWindows1252ForLatin1(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes)
        AppendUtf8(out, Windows1252Character(static_cast<unsigned char>(c)));
    return out;
}

/// The name iconv knows for a charset name, when it knows one.
std::optional<QByteArray> IconvName(QStringView charsetName) {
    const std::optional<QByteArray> name = NormalisedName(charsetName);
    if (!name)
        return std::nullopt;
    // Names of windows-1251 that feeds use and iconv does not know.
    return (*name == "cp-1251" || *name == "x-cp1251") ? QByteArray("cp1251") : *name;
}

} // namespace

char32_t Windows1252Character(unsigned char byte) {
    static constexpr std::array<char16_t, 32> kHighControls = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char32_t{byte};
}

bool IsKnownCharset(QStringView charsetName) {
    const std::optional<QByteArray> name = IconvName(charsetName);
    if (!name)
        return false;
    if (*name == "utf-7" || *name == "utf7" || IsLatin1Name(*name))
        return true;
    iconv_t opened = iconv_open("UTF-8", name->constData());
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the error value iconv_open is defined to return
    if (opened == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(opened);
    return true;
}

QByteArray ConvertToUtf8(QByteArrayView bytes, QStringView charsetName) {
    const std::optional<QByteArray> name = NormalisedName(charsetName);
    if (!name)
        return bytes.toByteArray();
    if (*name == "utf-7" || *name == "utf7")
        return DecodeUtf7(bytes);
    if (IsLatin1Name(*name))
        return DecodeWindows1252ForLatin1(bytes);
    const QByteArray iconvName = *IconvName(charsetName);
    iconv_t opened = iconv_open("UTF-8", iconvName.constData());
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the error value iconv_open is defined to return
    if (opened == reinterpret_cast<iconv_t>(-1))
        return bytes.toByteArray();
    const IconvHandle converter(opened);
    return ConvertWithIconv(converter.get(), bytes);
}
