/*
 * Checks the HTTP feed download against a local test server: each test sets up routes on
 * LocalHttpServer, calls FetchDocument through small helpers, then inspects the FetchResult fields
 * (ok, body, error, httpStatus, validators, redirect and retry data) together with the requests
 * the server recorded. The helpers build a FetchRequest from a URL and pass an abort flag that
 * stays false unless a test drives it from another thread. Timing tests bound elapsed time with a
 * steady clock, so a fetch that waits out the server's long hold shows up as a failure.
 * ScopedEnvironment sets process environment variables for one test and restores them afterwards,
 * so proxy settings do not leak into later tests.
 */
#include "retrieval/http_fetch.h"
#include "support/local_http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using Clock = std::chrono::steady_clock;

// Only the URL is set; every other FetchRequest field keeps its default, so each test changes just
// the one setting it exercises.
FetchRequest RequestFor(std::string url) {
    FetchRequest request;
    request.url = std::move(url);
    return request;
}

// The flag is created false and never changed, so these fetches end only by completing, failing or
// timing out; the abort tests call FetchDocument directly with their own flag.
FetchResult Fetch(const FetchRequest& request) {
    const std::atomic<bool> abort{false};
    return FetchDocument(request, abort);
}

FetchResult Fetch(const std::string& url) {
    return Fetch(RequestFor(url));
}

// Returns an empty string when the header is absent, so a comparison with an expected value fails
// instead of dereferencing end().
std::string HeaderOf(const httplib::Headers& headers, const std::string& name) {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

/// A content provider that promises `declared` bytes, sends `sent` of them, then either waits
/// until the server shuts down (stall) or drops the connection (early close).
void ServeTruncated(LocalHttpServer& server, const std::string& path, std::size_t declared,
                    std::size_t sent, bool thenStall) {
    // The handler and the provider capture the server by reference, so the server must outlive
    // every request that reaches this route.
    server.Handle(path, [&server, declared, sent, thenStall](const httplib::Request&,
                                                             httplib::Response& response) {
        // Declaring `declared` bytes up front sets Content-Length, which is what lets the client
        // tell a short body from a complete one.
        response.set_content_provider(
            declared, "application/rss+xml",
            [&server, sent, thenStall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The first call, at offset 0, sends the `sent` bytes in one write; any later call
                // means the client is waiting for the rest, e.g. with 1000 declared and 500 sent
                // the second call comes at offset 500.
                if (offset == 0) {
                    const std::string part(sent, 'x');
                    sink.write(part.data(), part.size());
                    return true;
                }
                // Holding keeps the connection open but silent, which the client must treat as a
                // stall rather than as a finished body.
                if (thenStall) {
                    server.HoldFor(10s);
                }
                return false; // makes the server close the connection
            });
    });
}

class ScopedEnvironment {
public:
    // The previous value is copied before setenv replaces it, so the destructor can put it back.
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    // Restores the saved value, or removes the variable if none existed, so settings do not carry
    // into later tests.
    ~ScopedEnvironment() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

/// A port on which nothing listens (any more).
int DeadPort() {
    // The server is destroyed on return, so its port is free with nothing listening on it.
    const LocalHttpServer server;
    return server.Port();
}

} // namespace

TEST(HttpFetch, KeepsTheBodyByteForByte) {
    LocalHttpServer server;
    // The explicit length keeps the bytes after the embedded NUL that the const char* constructor
    // would stop at; the body also carries high bytes and CR LF, so any text decoding or
    // line-ending change would show as a mismatch.
    const std::string body("<rss>\0\xff\xfe\xc3(\r\n\x80 tail</rss>", 25);
    server.Serve("/feed.xml", body, "application/rss+xml");

    const FetchResult result = Fetch(server.Url("/feed.xml"));

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, body);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.effectiveUrl, server.Url("/feed.xml"));
    EXPECT_THAT(result.error, IsEmpty());
}

// With an empty FetchRequest, no credentials, referrer or conditional headers may be sent, while
// gzip and the feed media types are still advertised.
TEST(HttpFetch, SendsAPlainGetWithOurUserAgentAndNoReferer) {
    LocalHttpServer server;
    server.Serve("/feed.xml", "<rss/>");

    ASSERT_TRUE(Fetch(server.Url("/feed.xml")).ok);

    const auto requests = server.RequestsFor("/feed.xml");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(HeaderOf(requests[0].headers, "User-Agent"),
              "Nimbrel Free 3.09 (https://www.nimbrel.org/)");
    EXPECT_FALSE(requests[0].headers.count("Referer"));
    EXPECT_FALSE(requests[0].headers.count("Cookie"));
    EXPECT_FALSE(requests[0].headers.count("Authorization"));
    EXPECT_THAT(HeaderOf(requests[0].headers, "Accept-Encoding"), HasSubstr("gzip"));
    EXPECT_THAT(HeaderOf(requests[0].headers, "Accept"), HasSubstr("application/rss+xml"));
    EXPECT_FALSE(requests[0].headers.count("If-None-Match"));
    EXPECT_FALSE(requests[0].headers.count("If-Modified-Since"));
}

TEST(HttpFetch, SendsTheValidatorsOfOurCopyAndTakesA304AsCurrent) {
    LocalHttpServer server;
    // The route answers 304 only when the exact ETag from its first answer comes back, so the
    // second fetch proves the validator was sent unchanged.
    server.Handle("/feed.xml", [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("If-None-Match") == "\"v1\"") {
            response.status = 304;
            return;
        }
        response.set_header("ETag", "\"v1\"");
        response.set_header("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
        response.set_content("<rss>full</rss>", "text/plain");
    });

    const FetchResult first = Fetch(server.Url("/feed.xml"));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.notModified);
    EXPECT_EQ(first.etag, "\"v1\"");
    EXPECT_EQ(first.lastModified, "Sat, 12 Dec 2026 10:00:00 GMT");

    FetchRequest again = RequestFor(server.Url("/feed.xml"));
    again.etag = first.etag;
    // The appended CR LF and extra header must not reach the wire: the server sees
    // If-Modified-Since beginning with the real value and no additional header.
    again.lastModified = first.lastModified + "\r\nX-Injected: 1"; // a line break never passes
    const FetchResult second = Fetch(again);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(second.notModified);
    // A 304 carries no document, so notModified is set and the body stays empty while ok is still
    // true.
    EXPECT_THAT(second.body, IsEmpty());
    const auto requests = server.RequestsFor("/feed.xml");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(HeaderOf(requests[1].headers, "If-None-Match"), "\"v1\"");
    EXPECT_THAT(HeaderOf(requests[1].headers, "If-Modified-Since"),
                ::testing::StartsWith("Sat, 12 Dec 2026 10:00:00 GMT"));
    EXPECT_FALSE(requests[1].headers.count("X-Injected"));
}

// Only a first answer of 301 or 308 names a new address, and only when the chain ends in a
// document: a moved feed whose new address fails is not worth moving to.
TEST(HttpFetch, ReportsAPermanentRedirectOfTheFirstAnswer) {
    LocalHttpServer server;
    server.Serve("/feed.xml", "<rss/>");
    // Each case re-points /old/rss and states what permanentRedirect should hold: relative
    // locations resolve against the old address, so ../feed.xml?from=old from /old/rss gives
    // /feed.xml?from=old; 302, 303 and 307 are temporary and give nothing; a 301 to a missing
    // route gives nothing because the chain ends in a 404.
    const struct {
        int status;
        const char* location;
        std::string expected;
    } cases[] = {
        {301, "/feed.xml", server.Url("/feed.xml")},
        {308, "../feed.xml?from=old", server.Url("/feed.xml?from=old")},
        {302, "/feed.xml", ""},
        {307, "/feed.xml", ""},
        {303, "/feed.xml", ""},
        {301, "/missing.xml", ""},
    };
    for (const auto& [status, location, expected] : cases) {
        SCOPED_TRACE(std::to_string(status) + location);
        server.Redirect("/old/rss", location, status);
        const FetchResult result = Fetch(server.Url("/old/rss"));
        EXPECT_EQ(result.permanentRedirect, expected);
    }
    // A 301 in the middle of a chain is the other address's business.
    server.Redirect("/hop", "/old/rss", 302);
    server.Redirect("/old/rss", "/feed.xml", 301);
    EXPECT_EQ(Fetch(server.Url("/hop")).permanentRedirect, "");
}

TEST(HttpFetch, ReadsRetryAfterOf429And503) {
    LocalHttpServer server;
    // Seconds since the epoch, the unit retryNotBefore is compared in; the 5-second tolerance
    // below absorbs the time between taking this value and the fetch.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // A delay of 120 seconds becomes now+120; a far-future date is cut to now+86400; a past date,
    // a value that is neither seconds nor a date, and a status other than 429 or 503 all leave
    // retryNotBefore empty.
    const struct {
        int status;
        std::string retryAfter;
        std::optional<std::int64_t> expectedNear;
    } cases[] = {
        {429, "120", now + 120},
        {503, "Fri, 01 Jan 2100 00:00:00 GMT", now + 24 * 3600}, // cut to a day
        {503, "Thu, 01 Jan 1970 00:00:10 GMT", std::nullopt},    // already past
        {429, "soon", std::nullopt},
        {500, "120", std::nullopt},
    };
    for (const auto& [status, retryAfter, expectedNear] : cases) {
        SCOPED_TRACE(std::to_string(status) + " " + retryAfter);
        server.Handle("/feed.xml",
                      [status, retryAfter](const httplib::Request&, httplib::Response& response) {
                          response.status = status;
                          response.set_header("Retry-After", retryAfter);
                      });
        const FetchResult result = Fetch(server.Url("/feed.xml"));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "HTTP " + std::to_string(status));
        ASSERT_EQ(result.retryNotBefore.has_value(), expectedNear.has_value());
        if (expectedNear) {
            EXPECT_NEAR(static_cast<double>(*result.retryNotBefore),
                        static_cast<double>(*expectedNear), 5.0);
        }
    }
}

TEST(HttpFetch, ErrorStatusesFailWithoutABody) {
    LocalHttpServer server;
    for (const int status : {400, 403, 404, 410, 500, 503}) {
        SCOPED_TRACE(status);
        // The server sends an HTML error page with each status; the result must not carry it as
        // the body, so a caller never parses an error page as a feed.
        server.ServeStatus("/feed.xml", status, "<html>error page</html>");

        const FetchResult result = Fetch(server.Url("/feed.xml"));

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "HTTP " + std::to_string(status));
        EXPECT_EQ(result.httpStatus, status);
        EXPECT_THAT(result.body, IsEmpty());
    }
}

TEST(HttpFetch, FollowsARedirectChainToTheFinalBody) {
    LocalHttpServer server;
    server.Redirect("/old.xml", "/moved.xml", 301);
    server.Redirect("/moved.xml", server.Url("/feed.xml?x=1"), 302);
    server.Serve("/feed.xml", "<rss>final</rss>");

    const FetchResult result = Fetch(server.Url("/old.xml"));

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "<rss>final</rss>");
    EXPECT_EQ(result.effectiveUrl, server.Url("/feed.xml?x=1"));
    // Three requests: the two redirects and the final document, the first Location being relative
    // and the second an absolute URL.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(HttpFetch, GivesUpAfterTenRedirects) {
    LocalHttpServer server;
    server.Redirect("/a", "/b");
    server.Redirect("/b", "/a");

    const FetchResult result = Fetch(server.Url("/a"));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Too many redirects");
    // /a and /b point at each other endlessly; the eleventh answer is another redirect that is not
    // followed, and no body is kept.
    EXPECT_EQ(server.Requests().size(), 11u); // the first request and ten redirects
}

TEST(HttpFetch, RefusesAddressesThatAreNotHttp) {
    LocalHttpServer server;
    const std::string targets[] = {"file:///etc/passwd", "ftp://127.0.0.1/feed.xml",
                                   "dict://127.0.0.1:" + std::to_string(server.Port()) + "/x",
                                   "gopher://127.0.0.1/"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        server.Redirect("/feed.xml", target);

        const FetchResult redirected = Fetch(server.Url("/feed.xml"));
        EXPECT_FALSE(redirected.ok);
        EXPECT_EQ(redirected.error, "Redirect to a refused address: " + target);
        EXPECT_THAT(redirected.body, IsEmpty());

        // Fetching the same refused address directly must also fail without sending anything.
        const FetchResult direct = Fetch(target);
        EXPECT_FALSE(direct.ok);
        EXPECT_THAT(direct.error, Not(IsEmpty()));
    }
    EXPECT_EQ(server.Requests().size(), 4u); // the redirects only; dict:// never reached it
}

TEST(HttpFetch, RedirectWithoutLocationFails) {
    LocalHttpServer server;
    server.ServeStatus("/feed.xml", 302, "<rss>not the document</rss>");

    const FetchResult result = Fetch(server.Url("/feed.xml"));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "HTTP 302 without an address to follow");
    EXPECT_THAT(result.body, IsEmpty());
}

TEST(HttpFetch, StalledServerFailsAfterTheStallTimeout) {
    LocalHttpServer server;
    ServeTruncated(server, "/half.xml", 1000, 500, /*thenStall=*/true);
    // Unlike /half.xml, this route never sends a status line, so the stall timer must also run
    // while waiting for the response headers.
    server.Handle("/silent.xml", [&server](const httplib::Request&, httplib::Response& response) {
        server.HoldFor(10s); // connection accepted, request read, no answer
        response.set_content("late", "text/plain");
    });

    for (const char* path : {"/half.xml", "/silent.xml"}) {
        SCOPED_TRACE(path);
        FetchRequest request = RequestFor(server.Url(path));
        request.stallTimeout = 300ms;
        const auto started = Clock::now();

        const FetchResult result = Fetch(request);

        const auto elapsed = Clock::now() - started;
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "Timeout: no data for 300 ms");
        // At least the stall timeout must pass, and far less than the server's 10-second hold, so
        // the fetch gave up on its own timer.
        EXPECT_GE(elapsed, 300ms);
        EXPECT_LT(elapsed, 3s);
    }
}

TEST(HttpFetch, SlowButSteadyServerIsNotAStall) {
    LocalHttpServer server;
    // Eight one-byte chunks, each 100 ms apart: about 800 ms in all, beyond the 300 ms stall
    // timeout, while no single gap reaches it, so the timeout must restart whenever data arrives.
    server.Handle("/slow.xml", [&server](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/rss+xml", [&server](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 8) {
                    sink.done();
                    return true;
                }
                server.HoldFor(100ms);
                sink.write("x", 1);
                return true;
            });
    });
    FetchRequest request = RequestFor(server.Url("/slow.xml"));
    request.stallTimeout = 300ms; // shorter than the whole transfer, longer than each gap

    const FetchResult result = Fetch(request);

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "xxxxxxxx");
}

TEST(HttpFetch, BodyAboveTheCapFails) {
    LocalHttpServer server;
    server.Serve("/feed.xml", std::string(2048, 'r'), "application/rss+xml");
    FetchRequest request = RequestFor(server.Url("/feed.xml"));

    // The cap is inclusive: a 2048-byte body passes a 2048 cap and fails a 2047 cap, and the
    // failed fetch keeps no partial body.
    request.maxBodyBytes = 2048;
    EXPECT_TRUE(Fetch(request).ok);

    request.maxBodyBytes = 2047;
    const FetchResult result = Fetch(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Response larger than 2047 bytes");
    EXPECT_THAT(result.body, IsEmpty());
}

TEST(HttpFetch, DecodesGzipAndCapsTheDecodedSize) {
    LocalHttpServer server;
    std::string body = "<rss>";
    // Repeated lines compress well, so the body reaches 200 KiB decoded while its gzip form stays
    // small.
    while (body.size() < 200 * 1024) {
        body += "<item><title>Same again</title></item>\n";
    }
    body += "</rss>";
    server.ServeGzip("/feed.xml", body);

    FetchRequest request = RequestFor(server.Url("/feed.xml"));
    const FetchResult result = Fetch(request);

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, body);

    // A few KiB on the wire, 200 KiB once decoded: the cap applies to the latter.
    request.maxBodyBytes = 64 * 1024;
    // The 65536-byte cap is exceeded only by the decoded size, and the error states the cap in
    // KiB.
    const FetchResult capped = Fetch(request);
    EXPECT_FALSE(capped.ok);
    EXPECT_EQ(capped.error, "Response larger than 64 KiB");
}

TEST(HttpFetch, ConnectionClosedBeforeTheEndOfTheBodyFails) {
    LocalHttpServer server;
    // The response declares 1000 bytes but the connection closes after 100, which must count as a
    // failure rather than as a short document.
    ServeTruncated(server, "/cut.xml", 1000, 100, /*thenStall=*/false);

    const FetchResult result = Fetch(server.Url("/cut.xml"));

    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, Not(IsEmpty()));
    EXPECT_THAT(result.body, IsEmpty());
}

TEST(HttpFetch, AbortFromAnotherThreadEndsTheRequestPromptly) {
    LocalHttpServer server;
    server.Handle("/slow.xml", [&server](const httplib::Request&, httplib::Response& response) {
        server.HoldFor(10s);
        response.set_content("late", "text/plain");
    });
    std::atomic<bool> abort{false};
    const auto started = Clock::now();
    // The flag flips after 200 ms while the handler holds for 10 s; the fetch must notice it
    // within the one-second bound checked below.
    std::thread aborter([&abort] {
        std::this_thread::sleep_for(200ms);
        abort = true;
    });

    const FetchResult result = FetchDocument(RequestFor(server.Url("/slow.xml")), abort);

    aborter.join();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Aborted");
    EXPECT_LT(Clock::now() - started, 1s);
}

TEST(HttpFetch, AbortAlreadySetSendsNothing) {
    LocalHttpServer server;
    server.Serve("/feed.xml", "<rss/>");
    // A flag already set before the call must stop the fetch before any connection, so the server
    // records no request.
    const std::atomic<bool> abort{true};

    const FetchResult result = FetchDocument(RequestFor(server.Url("/feed.xml")), abort);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Aborted");
    EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST(HttpFetch, DeadServerFails) {
    const auto started = Clock::now();

    const FetchResult result =
        Fetch("http://127.0.0.1:" + std::to_string(DeadPort()) + "/feed.xml");

    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, Not(IsEmpty()));
    // Status 0 means no HTTP answer was received at all.
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_LT(Clock::now() - started, 3s);
}

TEST(HttpFetch, GoesThroughTheChosenProxy) {
    LocalHttpServer proxy;
    // The .invalid domain never resolves, so the body can arrive only through the proxy, which
    // routes by the absolute URL it is sent.
    const std::string feedUrl = "http://feeds.nimbrel.invalid/rss.xml";
    proxy.Serve(feedUrl, "<rss>via proxy</rss>");

    FetchRequest request = RequestFor(feedUrl);
    request.proxyHost = "127.0.0.1";
    request.proxyPort = proxy.Port();
    const FetchResult result = Fetch(request);

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "<rss>via proxy</rss>");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, feedUrl); // the absolute form only a proxy is sent
    EXPECT_EQ(HeaderOf(requests[0].headers, "Host"), "feeds.nimbrel.invalid");
}

TEST(HttpFetch, ProxyFromTheEnvironmentIsIgnored) {
    LocalHttpServer server;
    server.Serve("/feed.xml", "<rss/>");
    LocalHttpServer trap;
    // Both common proxy variables point at the trap; a direct fetch that honoured either would
    // leave a request there.
    const ScopedEnvironment httpProxy("http_proxy", trap.Url(""));
    const ScopedEnvironment allProxy("ALL_PROXY", trap.Url(""));

    const FetchResult direct = Fetch(server.Url("/feed.xml"));
    EXPECT_TRUE(direct.ok) << direct.error;
    EXPECT_THAT(trap.Requests(), IsEmpty());

    // A chosen proxy is used even for hosts the environment exempts.
    const ScopedEnvironment noProxy("no_proxy", "*");
    FetchRequest request = RequestFor("http://feeds.nimbrel.invalid/rss.xml");
    request.proxyHost = "127.0.0.1";
    request.proxyPort = trap.Port();
    // no_proxy set to * would exempt every host, yet the chosen proxy still receives exactly one
    // request.
    EXPECT_FALSE(Fetch(request).ok); // the trap knows no such route and answers 404
    EXPECT_EQ(trap.Requests().size(), 1u);
}

TEST(ChooseProxy, FollowsTheFeedsDefaultProxyColumn) {
    struct Case {
        const char* what;
        int defaultProxy;
        std::string feedServer;
        bool useProgramProxy;
        std::string expectedHost;
        int expectedPort;
    };
    // Column value 1 means the program proxy, used only when it is switched on; any other value
    // means the feed's own server and port, and an empty server means no proxy.
    const Case cases[] = {
        {"default, program proxy on", 1, "feedproxy", true, "progproxy", 3128},
        {"default, program proxy off", 1, "feedproxy", false, "", 0},
        {"own, server empty, program proxy on", 0, "", true, "", 0},
        {"own, server set", 0, "feedproxy", true, "feedproxy", 8080},
        {"unusual column value counts as own", 2, "feedproxy", false, "feedproxy", 8080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arguments are the column value, the feed's server, the feed's port 8080, whether the
        // program proxy is on, and the program proxy's host and port 3128.
        const ProxyChoice choice =
            ChooseProxy(c.defaultProxy, c.feedServer, 8080, c.useProgramProxy, "progproxy", 3128);
        EXPECT_EQ(choice.host, c.expectedHost);
        EXPECT_EQ(choice.port, c.expectedPort);
    }
}
