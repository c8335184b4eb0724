#include "core/text_helpers.h"

#include <QStringDecoder>

#include <cstdint>
#include <optional>

QString DecodeUtf8(std::string_view bytes) {
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    // ConvertInitialBom: the text is data, so a byte-order mark is kept rather than eaten.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return {};
    return text;
}

QStringView DecodeUtf8Into(QString& buffer, std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QByteArrayView input(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const qsizetype needed = decoder.requiredSpace(input.size());
    if (buffer.size() < needed)
        buffer.resize(needed);
    QChar* const start = buffer.data();
    const QChar* const end = decoder.appendToBuffer(start, input);
    if (decoder.hasError())
        return {};
    return QStringView(start, end - start);
}

namespace {

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int HexDigitValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

/// A numeric reference found at some position: its value (empty when it overflows 32 bits)
/// and how many characters it spans, the optional ";" included.
struct NumericReference {
    std::optional<std::uint32_t> value;
    qsizetype length = 0;
};

/// Reads "&#N", "&#xH" (or "&#XH") with an optional ";" at `pos`. Like the pattern
/// "&#(\d+)(;|)", the digit run is greedy and a following ";" is taken when present.
std::optional<NumericReference> ReadNumericReference(const QString& text, qsizetype pos) {
    const qsizetype size = text.size();
    if (pos + 2 >= size || text[pos] != u'&' || text[pos + 1] != u'#')
        return std::nullopt;
    qsizetype i = pos + 2;
    const bool hex = text[i] == u'x' || text[i] == u'X';
    if (hex)
        ++i;
    const std::uint32_t base = hex ? 16 : 10;
    const qsizetype digitsStart = i;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < size; ++i) {
        const int digit = hex ? HexDigitValue(text[i])
                              : (IsDecimalDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (digit < 0)
            break;
        // Keep scanning after an overflow so the whole digit run belongs to the reference.
        if (!overflow) {
            value = value * base + static_cast<std::uint64_t>(digit);
            overflow = value > UINT32_MAX;
        }
    }
    if (i == digitsStart)
        return std::nullopt;
    if (i < size && text[i] == u';')
        ++i;
    NumericReference reference;
    if (!overflow)
        reference.value = static_cast<std::uint32_t>(value);
    reference.length = i - pos;
    return reference;
}

bool IsScalarValue(std::uint32_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

QString ResolveNumericReferences(const QString& text) {
    QString result;
    result.reserve(text.size());
    qsizetype copiedUpTo = 0;
    qsizetype pos = text.indexOf(u"&#");
    while (pos >= 0) {
        const auto reference = ReadNumericReference(text, pos);
        if (reference && reference->value && IsScalarValue(*reference->value)) {
            result.append(QStringView(text).mid(copiedUpTo, pos - copiedUpTo));
            const char32_t codePoint = *reference->value;
            result.append(QString::fromUcs4(&codePoint, 1));
            copiedUpTo = pos + reference->length;
            pos = text.indexOf(u"&#", copiedUpTo);
        } else {
            // Left as written; a later "&#" may still start inside it ("&#&#65;").
            pos = text.indexOf(u"&#", pos + 2);
        }
    }
    if (copiedUpTo == 0)
        return text;
    result.append(QStringView(text).mid(copiedUpTo));
    return result;
}

/// Length of the tag name at `pos` when it is one of the removed tags and a space follows it,
/// as the alternation "(b|i|u|iframe|br) " decides; 0 otherwise.
qsizetype RemovableTagNameLength(const QString& text, qsizetype pos) {
    static constexpr std::u16string_view kNames[] = {u"b", u"i", u"u", u"iframe", u"br"};
    const QStringView rest = QStringView(text).mid(pos);
    for (const std::u16string_view name : kNames) {
        const auto length = static_cast<qsizetype>(name.size());
        if (rest.size() > length && rest.startsWith(QStringView(name)) && rest[length] == u' ')
            return length;
    }
    return 0;
}

// Hand-written rather than a regular expression: a text full of "<b " without any ">" would
// make a backtracking engine rescan to the end from every "<", which is quadratic.
QString RemoveMarkedTags(const QString& text) {
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype pos = text.indexOf(u'<');
    while (pos >= 0) {
        qsizetype i = pos + 1;
        while (i < text.size() && text[i] == u' ')
            ++i;
        const qsizetype nameLength = RemovableTagNameLength(text, i);
        if (nameLength == 0) {
            pos = text.indexOf(u'<', pos + 1);
            continue;
        }
        const qsizetype close = text.indexOf(u'>', i + nameLength + 1);
        if (close < 0)
            break; // no ">" remains, so no later tag can be closed either
        result.append(QStringView(text).mid(copiedUpTo, pos - copiedUpTo));
        copiedUpTo = close + 1;
        pos = text.indexOf(u'<', copiedUpTo);
    }
    if (copiedUpTo == 0)
        return text;
    result.append(QStringView(text).mid(copiedUpTo));
    return result;
}

} // namespace

QString CleanForDisplay(const QString& text) {
    // References first, as before: a tag written with references ("&#60;br &#62;") is removed.
    return RemoveMarkedTags(ResolveNumericReferences(text));
}
