#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FetchResult;

/// A feed an HTML page names in a <link rel="alternate"> element.
struct FeedLink {
    std::string url; // absolute http or https address
    QString title;   // the link's title attribute, may be empty
    std::string type;

    friend bool operator==(const FeedLink&, const FeedLink&) = default;
};

/// The RSS, RDF and Atom feed links of an HTML page in document order, each resolved against
/// the page's address (or its <base href>), only http and https ones, each address once.
/// Commented-out markup is ignored. Never throws for any input.
[[nodiscard]] std::vector<FeedLink> FindFeedLinks(std::string_view html,
                                                  const std::string& pageUrl);

/// The addresses a typed address is tried at: a bare host name or host and path
/// ("example.org", "example.org/blog") at https first, then http; anything else as typed.
[[nodiscard]] std::vector<std::string> AddressesToTry(const std::string& typed);

/// What a typed address turned out to be.
struct Discovery {
    enum class Kind {
        Feed,   // `address` answers with a feed document
        Links,  // `address` is an HTML page naming the feeds in `links`
        NoFeed, // `address` answers, but with neither a feed nor feed links
        Failed, // nothing could be fetched; `error` says why, `address` is the typed one
    };
    Kind kind = Kind::Failed;
    std::string address;
    std::vector<FeedLink> links;
    std::string error;
};

/// Downloads one address; the program's is a FetchDocument with the proxy settings.
using DocumentFetcher = std::function<FetchResult(const std::string& url)>;

/// Fetches the typed address (a bare host at https, then http) and says whether it is a feed,
/// a page that links feeds, or neither.
[[nodiscard]] Discovery DiscoverFeed(const std::string& typed, const DocumentFetcher& fetch);
