#pragma once

#include "core/program_info.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// One GET of a feed document. Every field has the value a feed check uses; tests shorten the
/// time limits.
struct FetchRequest {
    std::string url;
    /// Empty: no proxy at all, whatever the environment's proxy variables say.
    std::string proxyHost;
    /// 0: the port written in proxyHost, or curl's default proxy port.
    int proxyPort = 0;
    /// Longest wait for the next byte once the request has been sent.
    std::chrono::milliseconds stallTimeout{15000};
    std::chrono::milliseconds connectTimeout{30000};
    /// Cap on the whole request, redirects included: a server that trickles a few bytes a
    /// second must not hold a check for minutes.
    std::chrono::milliseconds totalTimeout{60000};
    /// Cap on the body after content decoding, so a compressed bomb cannot get past it.
    std::size_t maxBodyBytes = std::size_t{16} * 1024 * 1024;
    std::string userAgent = program_info::kUserAgent;
    /// HTTP login of a feed behind one; an empty user name sends none.
    std::string userName;
    std::string password;
    /// Validators of the copy we hold, sent as If-None-Match / If-Modified-Since when not empty;
    /// a 304 answer is then a success without a body.
    std::string etag;
    std::string lastModified;
    /// Host names answered without asking the name service, as "HOST:PORT:ADDRESS" (libcurl's
    /// resolve override): benchmarks and tests give loopback servers names of other hosts.
    std::vector<std::string> resolve;
    /// A file of certificates to trust in place of the system's (benchmarks: a local TLS
    /// server's own certificate); empty: the system's.
    std::string certificateAuthorities;
};

struct FetchResult {
    bool ok = false;
    /// The body exactly as received (after content decoding); only filled when ok.
    std::string body;
    /// Short English reason when !ok, e.g. "HTTP 404", "Too many redirects", "Aborted".
    std::string error;
    /// Status of the last response; 0 when none arrived.
    long httpStatus = 0;
    /// Address of the last request, after redirects.
    std::string effectiveUrl;
    /// The last answer's Content-Type, as the server wrote it; empty when it sent none.
    std::string contentType;
    /// ok with a 304 answer to a request that carried validators: the copy we hold is current.
    bool notModified = false;
    /// Validators of the final answer, for the next request of the same address.
    std::string etag;
    std::string lastModified;
    /// Set when the first answer was a permanent redirect (301, 308) and the request ended in a
    /// document or a 304: the absolute http(s) address it pointed to.
    std::string permanentRedirect;
    /// A 429 or 503 answer's Retry-After, as seconds since the epoch (at most a day ahead).
    std::optional<std::int64_t> retryNotBefore;
    /// The last answer came over HTTP/2 or later: its server carries several requests on one
    /// connection.
    bool multiplexed = false;
    /// How long the server took to send the first byte of its answer; nothing when no answer
    /// came.
    std::optional<std::chrono::milliseconds> firstByteAfter;
};

/// Initialises libcurl once per process. Call it before starting threads that fetch;
/// FetchDocument calls it too, so forgetting it is harmless. Thread-safe.
void InitialiseNetwork();

/// Blocking GET of request.url on the calling thread: redirects followed (at most 10, http and
/// https only), certificates checked, gzip, deflate (and brotli where libcurl has it)
/// accepted, HTTP/2 over TLS where the server offers it, no cookies, no Referer.
/// Every status other than 2xx is a failure, as is a body cut short by the server.
///
/// `abort` is polled about every 50 ms while the request runs; setting it from another thread
/// ends the request with the error "Aborted". Never throws for network or server faults.
/// Reentrant: each call uses its own connection.
[[nodiscard]] FetchResult FetchDocument(const FetchRequest& request,
                                        const std::atomic<bool>& abort);

/// Several GETs at once on one curl multi handle, each with the rules of FetchDocument and an
/// easy handle of its own (nothing is carried from one feed to another). Owned and driven by
/// one thread; only `Wakeup` may be called from others.
class ParallelFetch {
public:
    ParallelFetch();
    ~ParallelFetch();
    ParallelFetch(const ParallelFetch&) = delete;
    ParallelFetch& operator=(const ParallelFetch&) = delete;

    /// Starts a request named `tag` (unique among the running ones). A request that cannot
    /// start ends at once: its result comes from the next `Perform`.
    void Add(int tag, const FetchRequest& request);
    /// Ends the request with the error "Aborted" (its result comes from the next `Perform`);
    /// an unknown tag is ignored.
    void Abort(int tag);
    /// Moves every transfer on, waiting up to `wait` for network activity or a `Wakeup`, and
    /// returns the requests that ended, in the order they ended.
    [[nodiscard]] std::vector<std::pair<int, FetchResult>> Perform(std::chrono::milliseconds wait);
    /// Ends a `Perform` that waits; thread-safe.
    void Wakeup();
    /// Bounds the connections open at once (0: no bound) and the requests one multiplexed
    /// connection carries side by side. A request that finds no room waits inside, unstarted.
    void SetLimits(int connections, int streamsPerConnection);
    /// Requests started and not yet returned by `Perform`.
    [[nodiscard]] std::size_t Count() const;
    /// Of those, the ones that have received nothing (nor been able to send) for `quiet` or
    /// longer: a stalled server, or one that takes long to accept.
    [[nodiscard]] std::size_t Quiet(std::chrono::milliseconds quiet) const;
    [[nodiscard]] bool Empty() const { return Count() == 0; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct ProxyChoice {
    /// Empty: no proxy.
    std::string host;
    int port = 0;
};

/// The proxy a feed is fetched through. A feed whose default_proxy column is 1 follows the
/// program's setting: the program proxy when useProgramProxy is on, none otherwise. Any other
/// value means the feed's own proxy when its server text is not empty, none otherwise.
[[nodiscard]] ProxyChoice ChooseProxy(int defaultProxyColumn, const std::string& feedProxyServer,
                                      int feedProxyPort, bool useProgramProxy,
                                      const std::string& programProxyHost, int programProxyPort);
