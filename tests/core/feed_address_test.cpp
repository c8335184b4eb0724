/*
 * Checks CheckFeedAddress, which trims the typed text and returns either the address in stored
 * form with problem None, or an empty address with the FeedAddressProblem that refused it. A feed
 * scheme is rewritten to http, or dropped when it wraps an http or https address. An address
 * without a scheme is kept only under BareHosts::Allowed. FeedAddressRefusal and
 * IsImportedFileAddress are checked against the same inputs.
 */
#include "core/feed_address.h"

#include <gtest/gtest.h>

namespace {

// stored is the expected address field. bareHosts decides whether an address without a scheme,
// such as example.org/blog, is accepted or refused with NoHost.
struct AddressCase {
    const char* typed;
    BareHosts bareHosts;
    const char* stored; // empty when refused
    FeedAddressProblem problem;
};

TEST(FeedAddress, OnlyWebAddressesAreKeptAndFeedIsHttp) {
    using P = FeedAddressProblem;
    // The case of the scheme and host is kept as typed. Inner blanks, non-web schemes and paths
    // without a host get their own problem values even when bare hosts are allowed.
    const AddressCase cases[] = {
        {"https://example.org/feed.xml", BareHosts::Refused, "https://example.org/feed.xml",
         P::None},
        {"  http://example.org/a?b=1  \n", BareHosts::Refused, "http://example.org/a?b=1", P::None},
        {"HTTP://Example.org/Case", BareHosts::Refused, "HTTP://Example.org/Case", P::None},
        {"feed://example.org/rss", BareHosts::Refused, "http://example.org/rss", P::None},
        {"FEED:https://example.org/rss", BareHosts::Refused, "https://example.org/rss", P::None},
        {"feed:http://example.org/rss", BareHosts::Refused, "http://example.org/rss", P::None},
        {"feed:example.org/rss", BareHosts::Refused, "http://example.org/rss", P::None},
        {"example.org/blog", BareHosts::Allowed, "example.org/blog", P::None},
        {"localhost:8080/feed", BareHosts::Allowed, "localhost:8080/feed", P::None},
        {"example.org/blog", BareHosts::Refused, "", P::NoHost},
        {"", BareHosts::Allowed, "", P::Empty},
        {" \t ", BareHosts::Allowed, "", P::Empty},
        {"http://example.org/a\nb", BareHosts::Allowed, "", P::BlanksInside},
        {"http://example.org/a b", BareHosts::Allowed, "", P::BlanksInside},
        {"file:///etc/passwd", BareHosts::Allowed, "", P::NotWeb},
        {"javascript:alert(1)", BareHosts::Allowed, "", P::NotWeb},
        {"ftp://example.org/feed.xml", BareHosts::Allowed, "", P::NotWeb},
        {"data:text/xml,<rss/>", BareHosts::Allowed, "", P::NotWeb},
        {"feeds/news.xml", BareHosts::Allowed, "", P::NoHost},
        {"/news.xml", BareHosts::Allowed, "", P::NoHost},
        {"http:///news.xml", BareHosts::Allowed, "", P::NoHost},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const FeedAddress checked = CheckFeedAddress(QString::fromUtf8(c.typed), c.bareHosts);
        EXPECT_EQ(checked.problem, c.problem);
        EXPECT_EQ(checked.address, c.stored);
        // Accepted must agree with the problem being None, and FeedAddressRefusal must return text
        // exactly when the address is refused.
        EXPECT_EQ(checked.Accepted(), checked.problem == P::None);
        EXPECT_EQ(FeedAddressRefusal(QString::fromUtf8(c.typed), checked).isEmpty(),
                  checked.Accepted());
    }
    // The scheme field is filled even for a refused address.
    EXPECT_EQ(CheckFeedAddress(QStringLiteral("ftp://x.org/"), BareHosts::Allowed).scheme, "ftp");
}

// Only the file scheme counts, in any letter case. A web address whose path names a file does not.
TEST(FeedAddress, OnlyFileAddressesCountAsImported) {
    EXPECT_TRUE(IsImportedFileAddress("file:///home/me/old.xml"));
    EXPECT_TRUE(IsImportedFileAddress("FILE:///x"));
    EXPECT_FALSE(IsImportedFileAddress("https://example.org/file.xml"));
    EXPECT_FALSE(IsImportedFileAddress(""));
}

} // namespace
