#include "ui_text/mnemonics.h"

#include <algorithm>
#include <optional>

QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        // "& " is an ampersand a translator wrote as such, not a mnemonic.
        if (text[i + 1].isLetterOrNumber())
            return text[i + 1].toLower();
    }
    return {};
}

namespace {

/// Doubles every ampersand that does not already stand for a literal one ("&&"), so none is
/// read as a mnemonic. Only for texts without a mnemonic of their own.
QString EscapeAmpersands(const QString& text) {
    QString escaped;
    for (qsizetype i = 0; i < text.size(); ++i) {
        escaped += text[i];
        if (text[i] != u'&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == u'&')
            escaped += text[++i];
        else
            escaped += u'&';
    }
    return escaped;
}

/// Whether a key press gives the character straight away. Ideographs and kana come through an
/// input method, never with Alt held, so a mnemonic on one could not be typed.
bool TypedDirectly(QChar c) {
    if (!c.isLetterOrNumber())
        return false;
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
        return false;
    default:
        return true;
    }
}

std::optional<qsizetype> FreePosition(const QString& text, const QSet<QChar>& taken) {
    const auto usable = [&](qsizetype i) {
        const QChar c = text[i];
        return TypedDirectly(c) && !taken.contains(c.toLower());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
        if (wordStart && usable(i))
            return i;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (usable(i))
            return i;
    }
    return std::nullopt;
}

/// A text without a typeable letter of its own, as in Chinese, gets a Latin one after it in
/// brackets, the way such menus are written: "文件(&F)", before a trailing ellipsis.
QString WithBracketedLetter(const QString& text, QSet<QChar>& taken) {
    for (const char16_t candidate : u"abcdefghijklmnopqrstuvwxyz0123456789") {
        const QChar c(candidate);
        if (c.isNull() || taken.contains(c))
            continue;
        taken.insert(c);
        const QString mark = QStringLiteral("(&") + c.toUpper() + u')';
        QString body = EscapeAmpersands(text);
        for (const QString& ellipsis : {QStringLiteral("..."), QStringLiteral("\u2026")}) {
            if (body.endsWith(ellipsis))
                return body.chopped(ellipsis.size()) + mark + ellipsis;
        }
        return body + mark;
    }
    return EscapeAmpersands(text);
}

bool HasTypeableLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), TypedDirectly);
}

} // namespace

QStringList WithMnemonics(const QStringList& texts, const QSet<QChar>& reserved) {
    QSet<QChar> taken = reserved;
    for (const QString& text : texts) {
        if (const QChar own = MnemonicOf(text); !own.isNull())
            taken.insert(own);
    }
    QStringList result;
    result.reserve(texts.size());
    for (const QString& text : texts) {
        if (text.isEmpty() || !MnemonicOf(text).isNull()) {
            result << text;
            continue;
        }
        const std::optional<qsizetype> at = FreePosition(text, taken);
        if (!at) {
            result << (HasTypeableLetter(text) ? EscapeAmpersands(text)
                                               : WithBracketedLetter(text, taken));
            continue;
        }
        taken.insert(text[*at].toLower());
        // Splitting at a letter never splits an "&&" pair, so each half escapes on its own.
        result << EscapeAmpersands(text.left(*at)) + u'&' + EscapeAmpersands(text.mid(*at));
    }
    return result;
}
