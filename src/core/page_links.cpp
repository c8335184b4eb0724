/*
 * Pulls link and base start tags out of HTML text with regular expressions instead of a parser,
 * after cutting out comments. Each link with an http or https address becomes a PageLink.
 * Attributes turns one tag's attribute text into a map keyed by lower-case names, decoding
 * entities in each value through DecodeEntities. FindPageLinks resolves each href against the page
 * address, which the first non-empty base href replaces for every later tag. HasRelToken tests a
 * rel list word by word.
 */
#include "core/page_links.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

// Numeric references are replaced first, in one left-to-right pass. A zero, out-of-range or
// surrogate code is dropped instead of kept. "&amp;" is replaced last, so "&amp;lt;" ends as
// "&lt;" and not "<".
QString DecodeEntities(QString text) {
    // Enough for addresses and titles in attributes: the five XML entities and numeric ones.
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    QString decoded;
    qsizetype last = 0;
    for (auto match = numeric.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        decoded += text.mid(last, found.capturedStart() - last);
        const QString number = found.captured(1);
        bool ok = false;
        const uint code =
            number.startsWith(u'x') ? number.mid(1).toUInt(&ok, 16) : number.toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
            decoded += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        last = found.capturedEnd();
    }
    decoded += text.mid(last);
    decoded.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    decoded.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    decoded.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    decoded.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return decoded;
}

/// The attributes of one start tag, names in lower case.
std::map<QString, QString> Attributes(const QString& tag) {
    // A name, optionally followed by "=" and a double-quoted, single-quoted or bare value in
    // groups 2, 3 or 4. A name alone leaves all three null, so its value is empty.
    static const QRegularExpression attribute(
        QStringLiteral(R"re(([^\s=/>"']+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?)re"));
    std::map<QString, QString> attributes;
    for (auto match = attribute.globalMatch(tag); match.hasNext();) {
        const auto found = match.next();
        const QString name = found.captured(1).toLower();
        if (attributes.contains(name))
            continue; // the first of repeated attributes counts, as in HTML
        QString value = found.captured(2);
        if (value.isNull())
            value = found.captured(3);
        if (value.isNull())
            value = found.captured(4);
        attributes[name] = DecodeEntities(value);
    }
    return attributes;
}

} // namespace

bool HasRelToken(const QString& list, QStringView token) {
    // simplified turns tabs and line breaks into single spaces, so any run of blanks separates
    // tokens; an empty list gives false.
    const QStringList tokens = list.simplified().split(u' ', Qt::SkipEmptyParts);
    return std::any_of(tokens.begin(), tokens.end(), [&](const QString& each) {
        return each.compare(token, Qt::CaseInsensitive) == 0;
    });
}

std::vector<PageLink> FindPageLinks(std::string_view html, const std::string& pageUrl) {
    QString text = QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
    // Non-greedy, so each comment ends at its first "-->". An unclosed comment runs to the end of
    // the text and removes all of it.
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(comment);

    // \b keeps tags such as "<linked>" out; group 2 is everything up to the first ">".
    static const QRegularExpression startTag(QStringLiteral(R"(<(link|base)\b([^>]*)>)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QUrl base(QString::fromStdString(pageUrl));
    std::vector<PageLink> links;
    bool baseSeen = false;
    for (auto match = startTag.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        const auto attributes = Attributes(found.captured(2));
        const auto attribute = [&](const char* name) {
            const auto value = attributes.find(QString::fromLatin1(name));
            return value == attributes.end() ? QString() : value->second;
        };
        const QString href = attribute("href").trimmed();
        if (found.captured(1).compare(u"base", Qt::CaseInsensitive) == 0) {
            // Only the first base with an href counts, and only for tags after it in the text. A
            // relative base resolves against the page address.
            if (!baseSeen && !href.isEmpty()) {
                base = base.resolved(QUrl(href));
                baseSeen = true;
            }
            continue;
        }
        if (href.isEmpty())
            continue;
        const QUrl resolved = base.resolved(QUrl(href));
        const QString scheme = resolved.scheme().toLower();
        if (!resolved.isValid() || (scheme != u"http" && scheme != u"https") ||
            resolved.host().isEmpty())
            continue;
        links.push_back({attribute("rel"), attribute("type"), attribute("title").simplified(),
                         attribute("sizes"), resolved.toString(QUrl::FullyEncoded).toStdString()});
    }
    return links;
}
