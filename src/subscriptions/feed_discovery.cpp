/*
 * Turns a typed address into a Discovery. AddressesToTry expands a bare host into an https and
 * then an http address, and DiscoverFeed fetches them in that order through the caller's fetcher.
 * The first address that answers decides the outcome: either a usable feed document, or an HTML
 * page whose alternate feed links FindFeedLinks collects. A failed fetch only records its error
 * before the next address is tried.
 */
#include "subscriptions/feed_discovery.h"

#include "core/feed_address.h"
#include "core/page_links.h"
#include "retrieval/feed_document.h"
#include "retrieval/http_fetch.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Parameters after ';' are dropped and letter case is ignored, so "Application/RSS+XML;
// charset=utf-8" counts as a feed type.
bool IsFeedType(const QString& type) {
    const QString plain = type.section(u';', 0, 0).trimmed().toLower();
    return plain == u"application/rss+xml" || plain == u"application/atom+xml" ||
           plain == u"application/rdf+xml" || plain == u"application/feed+json";
}

bool IsFeedDocument(const FetchResult& answer) {
    // Only the answer's kind matters here: no item is kept, however many it has.
    return ReadFeedChannel(
               DecodeFeedDocument(answer.body, CharsetOfContentType(answer.contentType)))
               .first != FeedFormat::NotUsable;
}

} // namespace

std::vector<FeedLink> FindFeedLinks(std::string_view html, const std::string& pageUrl) {
    std::vector<FeedLink> links;
    std::set<std::string> seen;
    for (PageLink& link : FindPageLinks(html, pageUrl)) {
        if (!HasRelToken(link.rel, u"alternate") || !IsFeedType(link.type))
            continue;
        // Duplicates are judged by the resolved address, so a second link to the same feed is
        // skipped even when its title or type differ.
        if (!seen.insert(link.url).second)
            continue;
        // The type is stored in the same trimmed, lower-case form that IsFeedType compared.
        links.push_back({std::move(link.url), link.title,
                         link.type.section(u';', 0, 0).trimmed().toLower().toStdString()});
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
            // Keeps the first failure: when both https and http fail, the error explains why the
            // https attempt failed.
            if (discovery.error.empty())
                discovery.error = result.error;
            continue;
        }
        // A later success clears the error left by an earlier failed address.
        discovery.error.clear();
        discovery.address = address;
        if (IsFeedDocument(result)) {
            discovery.kind = Discovery::Kind::Feed;
            return discovery;
        }
        // Relative hrefs are resolved against the address reached after redirects, when the fetch
        // reports one.
        const std::string page = result.effectiveUrl.empty() ? address : result.effectiveUrl;
        discovery.links = FindFeedLinks(result.body, page);
        // Only the first answering address is examined, so http is not tried when https answered
        // with a page that has no feed links.
        discovery.kind = discovery.links.empty() ? Discovery::Kind::NoFeed : Discovery::Kind::Links;
        return discovery;
    }
    // Reached only when every address failed to fetch; address is still the typed text.
    discovery.kind = Discovery::Kind::Failed;
    return discovery;
}
