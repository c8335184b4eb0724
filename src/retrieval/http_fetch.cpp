#include "retrieval/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

#if LIBCURL_VERSION_NUM < 0x075500
#error "libcurl 7.85 or newer is needed (CURLOPT_PROTOCOLS_STR, CURLOPT_PREREQFUNCTION)"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// curl_easy_perform only wakes about once a second while a connection is idle, too coarse to
// notice an abort or a short stall limit; driving the transfer through a multi handle ourselves
// lets us look at both this often.
constexpr int kPollIntervalMs = 50;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

/// Keeps an easy handle inside a multi handle for its own lifetime; both handles must outlive it.
class MultiAttachment {
public:
    MultiAttachment(CURLM* multi, CURL* easy) : m_multi(multi), m_easy(easy) {
        m_code = curl_multi_add_handle(multi, easy);
    }
    ~MultiAttachment() {
        if (m_code == CURLM_OK) {
            curl_multi_remove_handle(m_multi, m_easy);
        }
    }
    MultiAttachment(const MultiAttachment&) = delete;
    MultiAttachment& operator=(const MultiAttachment&) = delete;
    [[nodiscard]] CURLMcode code() const { return m_code; }

private:
    CURLM* m_multi;
    CURL* m_easy;
    CURLMcode m_code;
};

/// What the callbacks learn during one request. Only the fetching thread touches it.
struct TransferState {
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
    // Unset while connecting (the connect timeout covers that); then the time of the last byte.
    std::optional<Clock::time_point> lastActivity;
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

std::size_t ReceiveHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<TransferState*>(user)->lastActivity = Clock::now();
    return size * count;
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

/// Sets the options every feed request shares; returns the first option curl refused.
CURLcode Configure(CURL* easy, const FetchRequest& request, TransferState& state,
                   char* errorBuffer) {
    const CURLcode codes[] = {
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer),
        // The worker runs on its own thread: no SIGALRM-based DNS timeouts.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()),
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str()),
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
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate"),
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.connectTimeout.count())),
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count())),
        // An empty proxy text also overrides http_proxy and friends from the environment; an
        // empty no-proxy list makes a chosen proxy apply to every host, whatever no_proxy says.
        curl_easy_setopt(easy, CURLOPT_PROXY, request.proxyHost.c_str()),
        curl_easy_setopt(easy, CURLOPT_NOPROXY, ""),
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
    if (!request.proxyHost.empty() && request.proxyPort != 0) {
        const CURLcode code =
            curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(request.proxyPort));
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

FetchResult Failure(std::string reason) {
    FetchResult result;
    result.error = std::move(reason);
    return result;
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

} // namespace

void InitialiseNetwork() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

FetchResult FetchDocument(const FetchRequest& request, const std::atomic<bool>& abort) {
    InitialiseNetwork();
    if (request.proxyPort < 0 || request.proxyPort > 65535) {
        return Failure("Invalid proxy port " + std::to_string(request.proxyPort));
    }

    const MultiHandle multi(curl_multi_init());
    const EasyHandle easy(curl_easy_init());
    if (!multi || !easy) {
        return Failure("Could not set up a network request");
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TransferState state;
    state.maxBodyBytes = request.maxBodyBytes;
    if (const CURLcode code = Configure(easy.get(), request, state, errorBuffer);
        code != CURLE_OK) {
        return Failure(curl_easy_strerror(code));
    }

    const MultiAttachment attachment(multi.get(), easy.get());
    if (attachment.code() != CURLM_OK) {
        return Failure(curl_multi_strerror(attachment.code()));
    }

    const Clock::time_point started = Clock::now();
    std::optional<std::string> stopReason;
    std::optional<CURLcode> outcome;
    while (!outcome && !stopReason) {
        if (abort.load()) {
            stopReason = "Aborted";
            break;
        }
        int running = 0;
        CURLMcode multiCode = curl_multi_perform(multi.get(), &running);
        if (multiCode == CURLM_OK && running == 0) {
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    outcome = message->data.result;
                }
            }
            if (!outcome) {
                stopReason = "The transfer ended without a result";
            }
            break;
        }
        if (state.lastActivity && Clock::now() - *state.lastActivity >= request.stallTimeout) {
            stopReason = "Timeout: no data for " + DescribeDuration(request.stallTimeout);
            break;
        }
        if (multiCode == CURLM_OK) {
            multiCode = curl_multi_poll(multi.get(), nullptr, 0, kPollIntervalMs, nullptr);
        }
        if (multiCode != CURLM_OK) {
            stopReason = curl_multi_strerror(multiCode);
        }
    }

    FetchResult result;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.httpStatus);
    if (char* url = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
        result.effectiveUrl = url;
    }

    if (stopReason) {
        result.error = std::move(*stopReason);
    } else if (*outcome != CURLE_OK) {
        result.error = DescribeCurlError(*outcome, request, state, result.httpStatus,
                                         result.effectiveUrl, Clock::now() - started, errorBuffer);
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
    return result;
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
