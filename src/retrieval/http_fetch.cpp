#include "retrieval/http_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#if LIBCURL_VERSION_NUM < 0x075500
#error "libcurl 7.85 or newer is needed (CURLOPT_PROTOCOLS_STR, CURLOPT_PREREQFUNCTION)"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// curl_easy_perform only wakes about once a second while a connection is idle, too coarse to
// notice an abort or a short stall limit; driving the transfer through a multi handle ourselves
// lets us look at both this often.
constexpr int kPollIntervalMs = 50;

// A server may ask for a pause, not for a feed to be dropped: a longer or absurd Retry-After is
// cut to this.
constexpr std::int64_t kLongestRetryAfterSeconds = 24 * 60 * 60;

// Header values we keep are short by nature; anything longer is junk or an attack.
constexpr std::size_t kLongestKeptHeaderValue = 1024;
// Enough for 10 redirects plus interim answers; more lines of status are not kept.
constexpr std::size_t kMostAnswersKept = 32;

constexpr const char* kAcceptHeader =
    "Accept: application/rss+xml, application/rdf+xml, application/atom+xml, "
    "application/xml;q=0.9, text/xml;q=0.9, */*;q=0.8";

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

/// The headers of one answer that matter to the next request.
struct Answer {
    long status = 0;
    std::string location;
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
};

/// What the callbacks learn during one request. Only the fetching thread touches it.
struct TransferState {
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
    // Unset while connecting (the connect timeout covers that); then the time of the last byte.
    std::optional<Clock::time_point> lastActivity;
    // One entry per answer, redirects and interim answers included, oldest first.
    std::vector<Answer> answers;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const std::size_t bytes = size * count;
    state->lastActivity = Clock::now();
    if (bytes > state->maxBodyBytes - state->body.size()) {
        state->bodyTooLarge = true;
        return 0; // anything short of `bytes` makes curl stop with CURLE_WRITE_ERROR
    }
    state->body.append(data, bytes);
    return bytes;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

/// Status of a status line such as "HTTP/1.1 301 Moved" or "HTTP/2 304"; 0 when unreadable.
long StatusOf(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4)
        return 0;
    long status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const std::size_t bytes = size * count;
    state->lastActivity = Clock::now();
    const std::string_view line = Trimmed(std::string_view(data, bytes));
    if (line.starts_with("HTTP/")) {
        if (state->answers.size() < kMostAnswersKept)
            state->answers.push_back({StatusOf(line), {}, {}, {}, {}});
        return bytes;
    }
    const std::size_t colon = line.find(':');
    if (state->answers.empty() || colon == std::string_view::npos)
        return bytes;
    const std::string_view name = Trimmed(line.substr(0, colon));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (value.size() > kLongestKeptHeaderValue)
        return bytes;
    Answer& answer = state->answers.back();
    if (SameNameIgnoringCase(name, "Location"))
        answer.location = value;
    else if (SameNameIgnoringCase(name, "ETag"))
        answer.etag = value;
    else if (SameNameIgnoringCase(name, "Last-Modified"))
        answer.lastModified = value;
    else if (SameNameIgnoringCase(name, "Retry-After"))
        answer.retryAfter = value;
    return bytes;
}

// Called once a connection is ready, right before each request (redirects included) is sent.
int RequestSending(void* user, char*, char*, int, int) {
    static_cast<TransferState*>(user)->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

std::string DescribeDuration(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    if (ms % 1000 == 0) {
        return std::to_string(ms / 1000) + " s";
    }
    return std::to_string(ms) + " ms";
}

std::string DescribeSize(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = 1024 * kKiB;
    if (bytes != 0 && bytes % kMiB == 0) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    if (bytes != 0 && bytes % kKiB == 0) {
        return std::to_string(bytes / kKiB) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

/// The content codings this libcurl can undo.
const char* AcceptedEncodings() {
    static const bool brotli =
        (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_BROTLI) != 0;
    return brotli ? "gzip, deflate, br" : "gzip, deflate";
}

/// A header line with the value's line breaks removed, so a stored value cannot add headers.
std::string HeaderLine(const char* name, const std::string& value) {
    std::string line = std::string(name) + ": ";
    for (const char c : value) {
        if (c != '\r' && c != '\n')
            line += c;
    }
    return line;
}

/// The request headers beyond curl's own: what we accept, and the validators of our copy.
HeaderList RequestHeaders(const FetchRequest& request) {
    HeaderList list;
    const auto append = [&list](const std::string& line) {
        curl_slist* const longer = curl_slist_append(list.get(), line.c_str());
        if (longer == nullptr)
            return false;
        (void)list.release(); // the longer list holds the same nodes
        list.reset(longer);
        return true;
    };
    bool ok = append(kAcceptHeader);
    if (ok && !request.etag.empty())
        ok = append(HeaderLine("If-None-Match", request.etag));
    if (ok && !request.lastModified.empty())
        ok = append(HeaderLine("If-Modified-Since", request.lastModified));
    return ok ? std::move(list) : HeaderList();
}

/// Sets the options every feed request shares; returns the first option curl refused.
CURLcode Configure(CURL* easy, const FetchRequest& request, TransferState& state,
                   curl_slist* headers, curl_slist* resolve, char* errorBuffer) {
    const CURLcode codes[] = {
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer),
        // The worker runs on its own thread: no SIGALRM-based DNS timeouts.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()),
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str()),
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers),
        // Only http and https, for the first request and for every redirect: a feed must not be
        // able to send us to file://, ftp://, dict:// and the like.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"),
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L),
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L),
        // A 4xx or 5xx ends the transfer before its body is read.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L),
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L),
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L),
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)),
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)),
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, AcceptedEncodings()),
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.connectTimeout.count())),
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count())),
        // An empty proxy text also overrides http_proxy and friends from the environment; an
        // empty no-proxy list makes a chosen proxy apply to every host, whatever no_proxy says.
        curl_easy_setopt(easy, CURLOPT_PROXY, request.proxyHost.c_str()),
        curl_easy_setopt(easy, CURLOPT_NOPROXY, ""),
        // The proxy's own answer to CONNECT is not the first answer of the feed's server.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody),
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&state)),
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReceiveHeader),
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(&state)),
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &RequestSending),
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, static_cast<void*>(&state)),
        // No cookie engine, no .netrc, no Referer: left at curl's defaults, and a fresh handle
        // per request keeps nothing from one feed to the next. The receive buffer stays at
        // curl's 16 KiB default; tiny socket buffers would only multiply the callbacks.
    };
    for (const CURLcode code : codes) {
        if (code != CURLE_OK) {
            return code;
        }
    }
    // Several feeds of one host share an HTTP/2 connection rather than opening more. Only
    // over TLS, where the handshake tells at once whether the server multiplexes: a plain
    // HTTP/1.1 transfer would wait for the whole answer of another before opening its own.
    if (SameNameIgnoringCase(std::string_view(request.url).substr(0, 8), "https://")) {
        const CURLcode code = curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
        if (code != CURLE_OK) {
            return code;
        }
    }
    if (!request.proxyHost.empty() && request.proxyPort != 0) {
        const CURLcode code =
            curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(request.proxyPort));
        if (code != CURLE_OK) {
            return code;
        }
    }
    if (!request.certificateAuthorities.empty()) {
        const CURLcode code =
            curl_easy_setopt(easy, CURLOPT_CAINFO, request.certificateAuthorities.c_str());
        if (code != CURLE_OK) {
            return code;
        }
    }
    if (resolve != nullptr) {
        const CURLcode code = curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
        if (code != CURLE_OK) {
            return code;
        }
    }
    if (!request.userName.empty()) {
        // Offered only once the server asks for basic or digest login, and never to another
        // host, port or scheme that a redirect leads to.
        const CURLcode login[] = {
            curl_easy_setopt(easy, CURLOPT_USERNAME, request.userName.c_str()),
            curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str()),
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH,
                             static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST)),
            curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L),
        };
        for (const CURLcode code : login) {
            if (code != CURLE_OK) {
                return code;
            }
        }
    }
    return CURLE_OK;
}

std::string DescribeCurlError(CURLcode code, const FetchRequest& request,
                              const TransferState& state, long status,
                              const std::string& effectiveUrl, Clock::duration elapsed,
                              const char* errorBuffer) {
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        return "HTTP " + std::to_string(status);
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too many redirects";
    case CURLE_WRITE_ERROR:
        if (state.bodyTooLarge) {
            return "Response larger than " + DescribeSize(request.maxBodyBytes);
        }
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // After a redirect, curl has already moved the effective address to the refused one.
        if (status >= 300 && status < 400) {
            return "Redirect to a refused address: " + effectiveUrl;
        }
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // An answer that began, or a whole-request cap shorter than the connection's, means
        // the cap ran out: curl's own clock may stop a hair before ours.
        if (status != 0 || elapsed >= request.totalTimeout ||
            request.totalTimeout <= request.connectTimeout) {
            return "Timeout: no complete answer within " + DescribeDuration(request.totalTimeout);
        }
        return "Timeout: no connection within " + DescribeDuration(request.connectTimeout);
    default:
        break;
    }
    return errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(code);
}

/// When a Retry-After value (seconds, or an HTTP date) lets us ask again; none when it is
/// unreadable or already past.
std::optional<std::int64_t> RetryAfterTime(const std::string& value) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::int64_t at = 0;
    if (!value.empty() && value.size() <= 12 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        at = now + std::min<std::int64_t>(std::stoll(value), kLongestRetryAfterSeconds);
    } else {
        const time_t date = curl_getdate(value.c_str(), nullptr);
        if (date == -1)
            return std::nullopt;
        at = std::min<std::int64_t>(date, now + kLongestRetryAfterSeconds);
    }
    if (at <= now)
        return std::nullopt;
    return at;
}

/// `location` resolved against `base`; empty unless it is an http or https address.
std::string ResolveLocation(const std::string& base, const std::string& location) {
    const UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
        return {};
    char* scheme = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return {};
    const CurlText schemeText(scheme);
    if (std::string_view(scheme) != "http" && std::string_view(scheme) != "https")
        return {};
    char* full = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &full, 0) != CURLUE_OK)
        return {};
    const CurlText fullText(full);
    return full;
}

} // namespace

void InitialiseNetwork() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/// One request of a ParallelFetch; kept on the heap, as curl holds pointers into it.
struct Transfer {
    int tag = 0;
    FetchRequest request;
    EasyHandle easy;
    HeaderList headers;
    HeaderList resolve;
    TransferState state;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point started = Clock::now();
    bool attached = false;
    /// Set: the request ends at the next Perform with this error.
    std::optional<std::string> stopReason;
};

struct ParallelFetch::Impl {
    MultiHandle multi;
    std::vector<std::unique_ptr<Transfer>> transfers;

    /// The result of a request that ended; detaches and forgets it.
    FetchResult Conclude(Transfer& transfer, std::optional<CURLcode> outcome);
    void CollectDone(std::vector<std::pair<int, FetchResult>>& ended);
    void CollectStopped(std::vector<std::pair<int, FetchResult>>& ended);
    void Forget(const Transfer& transfer);
};

FetchResult ParallelFetch::Impl::Conclude(Transfer& transfer, std::optional<CURLcode> outcome) {
    FetchResult result;
    CURL* const easy = transfer.easy.get();
    const FetchRequest& request = transfer.request;
    TransferState& state = transfer.state;
    if (easy != nullptr) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.httpStatus);
        if (char* url = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
            result.effectiveUrl = url;
        }
        if (char* type = nullptr;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            result.contentType = type;
        }
        long version = CURL_HTTP_VERSION_NONE;
        if (curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK)
            result.multiplexed = version >= CURL_HTTP_VERSION_2_0;
        if (curl_off_t firstByte = 0;
            result.httpStatus != 0 &&
            curl_easy_getinfo(easy, CURLINFO_STARTTRANSFER_TIME_T, &firstByte) == CURLE_OK &&
            firstByte > 0)
            result.firstByteAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::microseconds(firstByte));
    }
    if (transfer.attached) {
        curl_multi_remove_handle(multi.get(), easy);
        transfer.attached = false;
    }

    const bool askedConditionally = !request.etag.empty() || !request.lastModified.empty();
    if (transfer.stopReason || !outcome) {
        result.error = transfer.stopReason.value_or("The transfer ended without a result");
    } else if (*outcome != CURLE_OK) {
        result.error =
            DescribeCurlError(*outcome, request, state, result.httpStatus, result.effectiveUrl,
                              Clock::now() - transfer.started, transfer.errorBuffer);
    } else if (result.httpStatus == 304 && askedConditionally) {
        result.ok = true;
        result.notModified = true;
    } else if (result.httpStatus < 200 || result.httpStatus > 299) {
        // A 3xx ends up here when it carried no address to follow (or was a 304 we never asked
        // for); either way there is no document.
        result.error = "HTTP " + std::to_string(result.httpStatus);
        if (result.httpStatus >= 300 && result.httpStatus < 400) {
            result.error += " without an address to follow";
        }
    } else {
        result.ok = true;
        result.body = std::move(state.body);
    }

    const auto firstAnswer =
        std::find_if(state.answers.begin(), state.answers.end(),
                     [](const Answer& answer) { return answer.status >= 200; });
    if (!state.answers.empty() && !transfer.stopReason) {
        const Answer& last = state.answers.back();
        if (result.ok) {
            result.etag = last.etag;
            result.lastModified = last.lastModified;
        }
        if ((result.httpStatus == 429 || result.httpStatus == 503) &&
            last.status == result.httpStatus)
            result.retryNotBefore = RetryAfterTime(last.retryAfter);
    }
    if (result.ok && firstAnswer != state.answers.end() &&
        (firstAnswer->status == 301 || firstAnswer->status == 308) &&
        !firstAnswer->location.empty()) {
        result.permanentRedirect = ResolveLocation(request.url, firstAnswer->location);
        if (result.permanentRedirect == request.url)
            result.permanentRedirect.clear();
    }
    return result;
}

void ParallelFetch::Impl::Forget(const Transfer& transfer) {
    std::erase_if(transfers,
                  [&](const std::unique_ptr<Transfer>& kept) { return kept.get() == &transfer; });
}

void ParallelFetch::Impl::CollectStopped(std::vector<std::pair<int, FetchResult>>& ended) {
    std::vector<Transfer*> stopped;
    for (const auto& transfer : transfers) {
        if (transfer->stopReason)
            stopped.push_back(transfer.get());
    }
    for (Transfer* transfer : stopped) {
        ended.emplace_back(transfer->tag, Conclude(*transfer, std::nullopt));
        Forget(*transfer);
    }
}

void ParallelFetch::Impl::CollectDone(std::vector<std::pair<int, FetchResult>>& ended) {
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* const easy = message->easy_handle;
        const CURLcode outcome = message->data.result;
        const auto found =
            std::find_if(transfers.begin(), transfers.end(),
                         [easy](const auto& kept) { return kept->easy.get() == easy; });
        if (found == transfers.end())
            continue;
        Transfer& transfer = **found;
        ended.emplace_back(transfer.tag, Conclude(transfer, outcome));
        Forget(transfer);
    }
}

ParallelFetch::ParallelFetch() : m_impl(std::make_unique<Impl>()) {
    InitialiseNetwork();
    m_impl->multi.reset(curl_multi_init());
    // Feeds of one HTTP/2 host share a connection as streams rather than each opening one.
    if (m_impl->multi)
        curl_multi_setopt(m_impl->multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
}

ParallelFetch::~ParallelFetch() {
    // Easy handles leave the multi handle before either is cleaned up.
    for (const auto& transfer : m_impl->transfers) {
        if (transfer->attached)
            curl_multi_remove_handle(m_impl->multi.get(), transfer->easy.get());
    }
}

void ParallelFetch::Add(int tag, const FetchRequest& request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->tag = tag;
    transfer->request = request;
    Transfer& added = *transfer;
    m_impl->transfers.push_back(std::move(transfer));

    if (request.proxyPort < 0 || request.proxyPort > 65535) {
        added.stopReason = "Invalid proxy port " + std::to_string(request.proxyPort);
        return;
    }
    added.easy.reset(curl_easy_init());
    added.headers = RequestHeaders(added.request);
    bool resolved = true;
    for (const std::string& entry : added.request.resolve) {
        curl_slist* const longer = curl_slist_append(added.resolve.get(), entry.c_str());
        resolved = longer != nullptr;
        if (!resolved)
            break;
        (void)added.resolve.release(); // the longer list holds the same nodes
        added.resolve.reset(longer);
    }
    if (!m_impl->multi || !added.easy || !added.headers || !resolved) {
        added.stopReason = "Could not set up a network request";
        return;
    }
    added.state.maxBodyBytes = request.maxBodyBytes;
    if (const CURLcode code =
            Configure(added.easy.get(), added.request, added.state, added.headers.get(),
                      added.resolve.get(), added.errorBuffer);
        code != CURLE_OK) {
        added.stopReason = curl_easy_strerror(code);
        return;
    }
    if (const CURLMcode code = curl_multi_add_handle(m_impl->multi.get(), added.easy.get());
        code != CURLM_OK) {
        added.stopReason = curl_multi_strerror(code);
        return;
    }
    added.attached = true;
    added.started = Clock::now();
}

void ParallelFetch::Abort(int tag) {
    for (const auto& transfer : m_impl->transfers) {
        if (transfer->tag == tag && !transfer->stopReason)
            transfer->stopReason = "Aborted";
    }
}

std::vector<std::pair<int, FetchResult>> ParallelFetch::Perform(std::chrono::milliseconds wait) {
    std::vector<std::pair<int, FetchResult>> ended;
    Impl& impl = *m_impl;
    impl.CollectStopped(ended);
    if (impl.transfers.empty())
        return ended;

    const auto step = [&] {
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(impl.multi.get(), &running);
            code != CURLM_OK) {
            for (const auto& transfer : impl.transfers)
                transfer->stopReason = curl_multi_strerror(code);
        }
        impl.CollectDone(ended);
        if (running == 0) {
            for (const auto& transfer : impl.transfers) {
                if (transfer->attached && !transfer->stopReason)
                    transfer->stopReason = "The transfer ended without a result";
            }
        }
        const Clock::time_point now = Clock::now();
        for (const auto& transfer : impl.transfers) {
            const TransferState& state = transfer->state;
            if (!transfer->stopReason && state.lastActivity &&
                now - *state.lastActivity >= transfer->request.stallTimeout)
                transfer->stopReason =
                    "Timeout: no data for " + DescribeDuration(transfer->request.stallTimeout);
        }
        impl.CollectStopped(ended);
    };
    step();
    if (ended.empty() && !impl.transfers.empty()) {
        if (const CURLMcode code = curl_multi_poll(impl.multi.get(), nullptr, 0,
                                                   static_cast<int>(wait.count()), nullptr);
            code != CURLM_OK) {
            for (const auto& transfer : impl.transfers)
                transfer->stopReason = curl_multi_strerror(code);
        }
        step();
    }
    return ended;
}

void ParallelFetch::Wakeup() {
    if (m_impl->multi)
        curl_multi_wakeup(m_impl->multi.get());
}

void ParallelFetch::SetLimits(int connections, int streamsPerConnection) {
    if (!m_impl->multi)
        return;
    // No bound per host here: this machine's own servers are owed none, and curl would hold
    // a request over the bound unstarted, where no one sees it wait. The caller counts hosts.
    curl_multi_setopt(m_impl->multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      static_cast<long>(std::max(0, connections)));
    curl_multi_setopt(m_impl->multi.get(), CURLMOPT_MAX_CONCURRENT_STREAMS,
                      static_cast<long>(std::max(1, streamsPerConnection)));
}

std::size_t ParallelFetch::Count() const {
    return m_impl->transfers.size();
}

std::size_t ParallelFetch::Quiet(std::chrono::milliseconds quiet) const {
    const Clock::time_point now = Clock::now();
    return static_cast<std::size_t>(
        std::count_if(m_impl->transfers.begin(), m_impl->transfers.end(), [&](const auto& kept) {
            const Clock::time_point heard = kept->state.lastActivity.value_or(kept->started);
            return !kept->stopReason && now - heard >= quiet;
        }));
}

FetchResult FetchDocument(const FetchRequest& request, const std::atomic<bool>& abort) {
    ParallelFetch fetch;
    constexpr int kTag = 1;
    fetch.Add(kTag, request);
    while (true) {
        if (abort.load())
            fetch.Abort(kTag);
        for (auto& [tag, result] : fetch.Perform(std::chrono::milliseconds(kPollIntervalMs))) {
            if (tag == kTag)
                return std::move(result);
        }
    }
}

ProxyChoice ChooseProxy(int defaultProxyColumn, const std::string& feedProxyServer,
                        int feedProxyPort, bool useProgramProxy,
                        const std::string& programProxyHost, int programProxyPort) {
    if (defaultProxyColumn == 1) {
        if (useProgramProxy && !programProxyHost.empty()) {
            return {programProxyHost, programProxyPort};
        }
        return {};
    }
    if (!feedProxyServer.empty()) {
        return {feedProxyServer, feedProxyPort};
    }
    return {};
}
