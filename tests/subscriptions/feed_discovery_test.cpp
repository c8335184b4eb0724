// Finding a site's feeds from the address a user pastes.
#include "retrieval/http_fetch.h"
#include "subscriptions/feed_discovery.h"
#include "support/local_http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

using ::testing::ElementsAre;
using ::testing::Field;

namespace {

// Only four links come out of this page, in page order. The commented-out link, the stylesheet,
// the text/html alternate, the javascript: href, the repeated /feed.xml and the link without href
// all yield nothing. Tag and attribute names match in any letter case, and values may be
// double-quoted, single-quoted or bare. Entities in titles and hrefs are decoded, and the type
// loses its "; charset" parameter. Where /feed.xml appears twice, the first entry keeps its title.
TEST(FeedDiscovery, FindsRssAtomRdfAndJsonFeedLinksResolvedAgainstThePage) {
    const std::string html = R"html(<!DOCTYPE html><html><head>
<title>Site</title>
<!-- <link rel="alternate" type="application/rss+xml" href="/commented.xml"> -->
<LINK REL="Alternate" TYPE="application/rss+xml" TITLE="Posts &amp; news" HREF="/feed.xml">
<link rel='alternate' type='application/atom+xml; charset=utf-8' href='atom.xml?a=1&amp;b=2'>
<link rel="alternate stylesheet" type="text/css" href="/style.css">
<link rel="alternate" type="text/html" hreflang="fr" href="/fr/">
<link rel="alternate" type="application/rss+xml" href="javascript:alert(1)">
<link rel="alternate" type="application/rss+xml" href="/feed.xml">
<link rel=alternate type=application/rdf+xml href=https://other.example/index.rdf>
<link rel="alternate" type="application/rss+xml">
<link rel="alternate" type="application/feed+json" title="JSON" href="/feed.json">
</head><body></body></html>)html";
    // The page address sits in /blog/, so "atom.xml" resolves to /blog/atom.xml while "/feed.xml"
    // goes to the host root.
    const std::vector<FeedLink> links = FindFeedLinks(html, "http://site.example/blog/index.html");
    EXPECT_THAT(
        links,
        ElementsAre(
            FeedLink{"http://site.example/feed.xml", "Posts & news", "application/rss+xml"},
            FeedLink{"http://site.example/blog/atom.xml?a=1&b=2", "", "application/atom+xml"},
            FeedLink{"https://other.example/index.rdf", "", "application/rdf+xml"},
            FeedLink{"http://site.example/feed.json", "JSON", "application/feed+json"}));
}

TEST(FeedDiscovery, HonoursTheBaseElementAndSurvivesBrokenMarkup) {
    // A base element replaces the page address as the root for relative hrefs, even across hosts
    // and schemes.
    EXPECT_THAT(FindFeedLinks(R"(<base href="https://cdn.example/x/"><link rel="alternate" )"
                              R"(type="application/atom+xml" href="a.xml">)",
                              "http://site.example/"),
                ElementsAre(Field(&FeedLink::url, "https://cdn.example/x/a.xml")));
    // The inputs are an unfinished attribute, an unclosed comment, invalid UTF-8 bytes and an
    // empty string. Only the absence of an exception is checked, not what is found.
    for (const std::string& broken :
         {std::string("<link rel=\"alternate"), std::string("<!-- never closed <link"),
          std::string("\xff\xfe<link rel=alternate type=application/rss+xml href=\"\xc3\">"),
          std::string()}) {
        EXPECT_NO_THROW((void)FindFeedLinks(broken, "http://site.example/"));
    }
}

// A typed host without a scheme, with or without a path or port, gives two candidates, https
// first. Anything else, including other schemes and free text, comes back unchanged as the only
// candidate.
TEST(FeedDiscovery, BareHostsAreTriedAtHttpsFirst) {
    EXPECT_THAT(AddressesToTry("example.org"),
                ElementsAre("https://example.org", "http://example.org"));
    EXPECT_THAT(AddressesToTry("news.example.org/blog"),
                ElementsAre("https://news.example.org/blog", "http://news.example.org/blog"));
    EXPECT_THAT(AddressesToTry("localhost:8080"),
                ElementsAre("https://localhost:8080", "http://localhost:8080"));
    for (const std::string& kept : std::vector<std::string>{
             "http://example.org/feed", "ftp://example.org/f", "feed", "not an address", ""})
        EXPECT_THAT(AddressesToTry(kept), ElementsAre(kept));
}

class DiscoveryTest : public ::testing::Test {
protected:
    // Wires DiscoverFeed to a real fetch of each candidate address, so every attempt goes over the
    // network to the local server.
    Discovery Discover(const std::string& typed) {
        return DiscoverFeed(typed, [](const std::string& url) {
            FetchRequest request;
            request.url = url;
            // A short connect timeout keeps the failing https attempt in the fallback test from
            // stalling the run.
            request.connectTimeout = std::chrono::seconds(5);
            // This cancellation flag is never set, so no fetch is abandoned.
            const std::atomic<bool> never{false};
            return FetchDocument(request, never);
        });
    }
    LocalHttpServer m_server;
};

// The four outcomes are these. A direct feed reports Feed with the typed address. A page with
// links reports Links resolved to absolute server URLs. A page without links reports NoFeed. An
// HTTP error reports Failed with its status as text.
TEST_F(DiscoveryTest, TellsFeedsPagesWithLinksPagesWithoutAndFailures) {
    m_server.Serve("/feed.xml", "<rss version=\"2.0\"><channel><title>T</title></channel></rss>");
    m_server.Serve("/",
                   "<html><head><link rel=\"alternate\" type=\"application/rss+xml\" "
                   "href=\"/feed.xml\"></head></html>",
                   "text/html");
    m_server.Serve("/plain.html", "<html><body>No feeds here</body></html>", "text/html");
    m_server.ServeStatus("/gone", 404);

    const Discovery feed = Discover(m_server.Url("/feed.xml"));
    EXPECT_EQ(feed.kind, Discovery::Kind::Feed);
    EXPECT_EQ(feed.address, m_server.Url("/feed.xml"));

    const Discovery page = Discover(m_server.Url("/"));
    EXPECT_EQ(page.kind, Discovery::Kind::Links);
    EXPECT_THAT(page.links, ElementsAre(Field(&FeedLink::url, m_server.Url("/feed.xml"))));

    EXPECT_EQ(Discover(m_server.Url("/plain.html")).kind, Discovery::Kind::NoFeed);
    const Discovery gone = Discover(m_server.Url("/gone"));
    EXPECT_EQ(gone.kind, Discovery::Kind::Failed);
    EXPECT_EQ(gone.error, "HTTP 404");
}

TEST_F(DiscoveryTest, ABareHostFallsBackToHttp) {
    m_server.Serve("/feed.xml", "<rss version=\"2.0\"><channel><title>T</title></channel></rss>");
    // The local server speaks plain HTTP only, so the https attempt fails first.
    const Discovery found = Discover("localhost:" + std::to_string(m_server.Port()) + "/feed.xml");
    EXPECT_EQ(found.kind, Discovery::Kind::Feed);
    // The reported address is the http candidate that answered, not the bare form that was typed.
    EXPECT_EQ(found.address, "http://localhost:" + std::to_string(m_server.Port()) + "/feed.xml");
}

} // namespace
