#include "subscriptions/feed_discovery.h"

#include "core/feed_address.h"
#include "retrieval/feed_document.h"
#include "retrieval/http_fetch.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

namespace {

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

bool IsFeedType(const QString& type) {
    const QString plain = type.section(u';', 0, 0).trimmed().toLower();
    return plain == u"application/rss+xml" || plain == u"application/atom+xml" ||
           plain == u"application/rdf+xml" || plain == u"application/feed+json";
}

bool HasToken(const QString& list, QStringView token) {
    const QStringList tokens = list.simplified().split(u' ', Qt::SkipEmptyParts);
    return std::any_of(tokens.begin(), tokens.end(), [&](const QString& each) {
        return each.compare(token, Qt::CaseInsensitive) == 0;
    });
}

bool IsFeedDocument(const FetchResult& answer) {
    // Only the answer's kind matters here: no item is kept, however many it has.
    return ReadFeedChannel(
               DecodeFeedDocument(answer.body, CharsetOfContentType(answer.contentType)))
               .first != FeedFormat::NotUsable;
}

} // namespace

std::vector<FeedLink> FindFeedLinks(std::string_view html, const std::string& pageUrl) {
    QString text = QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(comment);

    static const QRegularExpression startTag(QStringLiteral(R"(<(link|base)\b([^>]*)>)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QUrl base(QString::fromStdString(pageUrl));
    std::vector<FeedLink> links;
    std::set<std::string> seen;
    bool baseSeen = false;
    for (auto match = startTag.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        const auto attributes = Attributes(found.captured(2));
        const auto attribute = [&](const char* name) {
            const auto value = attributes.find(QString::fromLatin1(name));
            return value == attributes.end() ? QString() : value->second;
        };
        if (found.captured(1).compare(u"base", Qt::CaseInsensitive) == 0) {
            const QString href = attribute("href").trimmed();
            if (!baseSeen && !href.isEmpty()) {
                base = base.resolved(QUrl(href));
                baseSeen = true;
            }
            continue;
        }
        if (!HasToken(attribute("rel"), u"alternate") || !IsFeedType(attribute("type")))
            continue;
        const QString href = attribute("href").trimmed();
        if (href.isEmpty())
            continue;
        const QUrl resolved = base.resolved(QUrl(href));
        const QString scheme = resolved.scheme().toLower();
        if (!resolved.isValid() || (scheme != u"http" && scheme != u"https") ||
            resolved.host().isEmpty())
            continue;
        std::string url = resolved.toString(QUrl::FullyEncoded).toStdString();
        if (!seen.insert(url).second)
            continue;
        links.push_back({std::move(url), attribute("title").simplified(),
                         attribute("type").section(u';', 0, 0).trimmed().toLower().toStdString()});
    }
    return links;
}

std::vector<std::string> AddressesToTry(const std::string& typed) {
    const QString text = QString::fromStdString(typed).trimmed();
    if (!IsBareHostAddress(text))
        return {typed};
    const std::string rest = text.toStdString();
    return {"https://" + rest, "http://" + rest};
}

Discovery DiscoverFeed(const std::string& typed, const DocumentFetcher& fetch) {
    Discovery discovery;
    discovery.address = typed;
    for (const std::string& address : AddressesToTry(typed)) {
        const FetchResult result = fetch(address);
        if (!result.ok) {
            if (discovery.error.empty())
                discovery.error = result.error;
            continue;
        }
        discovery.error.clear();
        discovery.address = address;
        if (IsFeedDocument(result)) {
            discovery.kind = Discovery::Kind::Feed;
            return discovery;
        }
        const std::string page = result.effectiveUrl.empty() ? address : result.effectiveUrl;
        discovery.links = FindFeedLinks(result.body, page);
        discovery.kind = discovery.links.empty() ? Discovery::Kind::NoFeed : Discovery::Kind::Links;
        return discovery;
    }
    discovery.kind = Discovery::Kind::Failed;
    return discovery;
}
