/*
 * Google Reader sync API client over libcurl. Login stores the password and opens a ClientLogin
 * session. Every later call goes through Impl::Request, which opens the session when no auth token
 * is held and adds an edit token to form posts. On a 401 or 403 it retries once with a fresh token
 * and once with a fresh login. Perform runs one blocking transfer with a body cap, an abort flag
 * and traffic counting. Failures become SyncError kinds, and JSON answers are read leniently into
 * subscriptions, labels and items. SendStateChanges batches queued read and star changes into
 * EditTag calls.
 */
#include "sync/greader_client.h"

#include "core/program_info.h"
#include "retrieval/http_fetch.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <curl/curl.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Deleters let the handle, the header list and escaped strings be freed on every return path.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

using Fields = std::vector<std::pair<std::string, std::string>>;

/// One answer as it came, before it is judged.
struct Answer {
    CURLcode code = CURLE_OK;
    // Stays 0 when no HTTP response arrived, e.g. when the connection failed.
    long status = 0;
    std::string body;
    std::string curlMessage;
    bool bodyTooLarge = false;
};

// Collects the body for WriteBody; limit is the connection's maxBodyBytes, and tooLarge records
// why the transfer stopped.
struct BodySink {
    std::string* body;
    std::size_t limit;
    bool tooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    // Compared against the room left, not size plus bytes, so nothing can wrap. The body never
    // passes the limit, so the subtraction is never negative. Returning 0 makes curl end with
    // CURLE_WRITE_ERROR. Example: limit 1000, 900 held, a 200-byte chunk: 200 > 100, so the
    // transfer stops.
    if (bytes > sink->limit - sink->body->size()) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, bytes);
    return bytes;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK; a null flag never aborts.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort != nullptr && abort->load() ? 1 : 0;
}

std::string Escape(std::string_view text) {
    // The escaped copy is released with curl_free; a null result becomes an empty string.
    const CurlText escaped(curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())));
    return escaped ? std::string(escaped.get()) : std::string();
}

// Builds a form body, e.g. {{"Email","a b"},{"T","x"}} becomes "Email=a%20b&T=x"; repeated names
// stay repeated.
std::string Encode(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty())
            out += '&';
        out += Escape(name);
        out += '=';
        out += Escape(value);
    }
    return out;
}

/// A stream id as a path: the parts the server splits on stay, a feed's address or a label's
/// name is one escaped segment.
std::string StreamPath(std::string_view streamId) {
    for (const std::string_view prefix : {"feed/", "user/-/label/"}) {
        if (streamId.starts_with(prefix)) {
            const std::string_view rest = streamId.substr(prefix.size());
            return std::string(prefix) + Escape(rest);
        }
    }
    std::string out;
    std::size_t start = 0;
    // Other ids keep their slashes and escape each segment. The <= keeps a trailing empty segment,
    // so "a/b/" stays "a/b/", and an empty id gives "".
    while (start <= streamId.size()) {
        const std::size_t slash = std::min(streamId.find('/', start), streamId.size());
        if (start != 0)
            out += '/';
        out += Escape(streamId.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Strips spaces, tabs, CR and LF at both ends without copying, so CRLF bodies compare like LF
// ones.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() &&
           std::string_view(" \t\r\n").find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

SyncError Fail(SyncErrorKind kind, std::string message) {
    return SyncError{kind, std::move(message)};
}

// Maps the curl result: network failures and aborts to Unreachable, TLS failures to Tls, an
// oversized body to NotAnApi, and everything else to Other with curl's message.
SyncError TransportError(const Answer& answer, std::string_view what) {
    switch (answer.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return Fail(SyncErrorKind::Unreachable,
                    "The server does not answer (" + answer.curlMessage + ")");
    case CURLE_ABORTED_BY_CALLBACK:
        return Fail(SyncErrorKind::Unreachable, "Aborted");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return Fail(SyncErrorKind::Tls,
                    "The server's secure connection failed (" + answer.curlMessage + ")");
    // A write error without the size flag falls through to Other.
    case CURLE_WRITE_ERROR:
        if (answer.bodyTooLarge)
            return Fail(SyncErrorKind::NotAnApi,
                        std::string(what) + ": the answer is larger than allowed");
        break;
    default:
        break;
    }
    return Fail(SyncErrorKind::Other, std::string(what) + ": " + answer.curlMessage);
}

/// The verdict on an answer with a status; 401 and 403 are the caller's.
SyncError StatusError(const Answer& answer, std::string_view what) {
    // 401 and 403 are handled by callers before this point. Example: 404 gives NotAnApi, 503 gives
    // Unreachable, 410 gives Refused, and 500 or any leftover non-2xx status gives Other.
    const std::string status = "HTTP " + std::to_string(answer.status);
    if (answer.status == 404 || answer.status == 405 || answer.status == 501)
        return Fail(SyncErrorKind::NotAnApi,
                    "No Google Reader API answers at this address (" + status + ")");
    if (answer.status == 502 || answer.status == 503 || answer.status == 504)
        return Fail(SyncErrorKind::Unreachable, "The server is unavailable (" + status + ")");
    if (answer.status >= 400 && answer.status < 500)
        return Fail(SyncErrorKind::Refused,
                    std::string(what) + ": the server refused the request (" + status + ")");
    return Fail(SyncErrorKind::Other, std::string(what) + ": server error (" + status + ")");
}

// page is set when the body starts with "<", i.e. an HTML page stands where the API should answer.
SyncError Garbage(std::string_view what, bool page = false) {
    return Fail(SyncErrorKind::NotAnApi,
                std::string(what) + (page ? ": the server answers with a web page, not the Google "
                                            "Reader API (is the address the API's?)"
                                          : ": the server's answer is not a Google Reader API "
                                            "answer"));
}

// fromRawData wraps the body without copying; parsing finishes before returning. Arrays, scalars
// and malformed text all yield nullopt.
std::optional<QJsonObject> JsonObjectOf(const std::string& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Strings pass as they are and numbers are truncated to integer digits, e.g. 12.7 gives "12"; any
// other value gives "".
std::string Text(const QJsonValue& value) {
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble())
        return std::to_string(static_cast<std::int64_t>(value.toDouble()));
    return {};
}

// Numbers are truncated. Numeric strings are parsed as 64-bit integers, e.g. "1700000000123".
// Anything unparsable gives 0.
std::int64_t Number(const QJsonValue& value) {
    if (value.isDouble())
        return static_cast<std::int64_t>(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qlonglong number = value.toString().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// Takes the text after the first "/label/" (7 characters), e.g. "user/-/label/Tech" gives "Tech";
// an id without it gives "".
std::string LabelName(std::string_view id) {
    const std::size_t at = id.find("/label/");
    return at == std::string_view::npos ? std::string() : std::string(id.substr(at + 7));
}

// Matches any user id, e.g. "user/123/state/com.google/read" and "user/-/state/com.google/read"
// both count as read.
bool HasState(const QJsonArray& categories, std::string_view state) {
    for (const QJsonValue& category : categories) {
        const std::string id = category.toString().toStdString();
        if (id.starts_with("user/") && id.ends_with(state))
            return true;
    }
    return false;
}

std::string FirstHref(const QJsonValue& links) {
    for (const QJsonValue& link : links.toArray()) {
        const std::string href = Text(link.toObject().value(QLatin1String("href")));
        if (!href.empty())
            return href;
    }
    return {};
}

// An item whose id ParseItemId rejects is dropped; every other missing field is left empty or 0.
std::optional<RemoteItem> ItemOf(const QJsonObject& object) {
    const std::optional<std::int64_t> id = ParseItemId(Text(object.value(QLatin1String("id"))));
    if (!id)
        return std::nullopt;
    RemoteItem item;
    item.id = *id;
    const QJsonObject origin = object.value(QLatin1String("origin")).toObject();
    item.streamId = Text(origin.value(QLatin1String("streamId")));
    item.title = Text(object.value(QLatin1String("title")));
    item.link = FirstHref(object.value(QLatin1String("alternate")));
    // alternate is preferred and canonical is the fallback; the first link with a non-empty href
    // wins.
    if (item.link.empty())
        item.link = FirstHref(object.value(QLatin1String("canonical")));
    item.author = Text(object.value(QLatin1String("author")));
    // content is preferred and summary is the fallback; both carry the HTML under "content".
    for (const char* field : {"content", "summary"}) {
        item.contentHtml =
            Text(object.value(QLatin1String(field)).toObject().value(QLatin1String("content")));
        if (!item.contentHtml.empty())
            break;
    }
    item.published = Number(object.value(QLatin1String("published")));
    item.crawlTimeMsec = Number(object.value(QLatin1String("crawlTimeMsec")));
    // The fallback is in microseconds, e.g. 1700000000123456 becomes 1700000000123 ms.
    if (item.crawlTimeMsec == 0)
        item.crawlTimeMsec = Number(object.value(QLatin1String("timestampUsec"))) / 1000;
    const QJsonArray categories = object.value(QLatin1String("categories")).toArray();
    item.read = HasState(categories, "/state/com.google/read");
    item.starred = HasState(categories, "/state/com.google/starred");
    for (const QJsonValue& value : object.value(QLatin1String("enclosure")).toArray()) {
        const QJsonObject enclosure = value.toObject();
        EnclosureFields fields;
        fields.url = Text(enclosure.value(QLatin1String("href")));
        // Only http and https enclosures are kept; others are skipped.
        if (!fields.url.starts_with("http://") && !fields.url.starts_with("https://"))
            continue;
        fields.type = Text(enclosure.value(QLatin1String("type")));
        const std::int64_t length = Number(enclosure.value(QLatin1String("length")));
        // A missing, zero or negative length is stored as -1.
        fields.length = length > 0 ? length : -1;
        item.enclosures.push_back(std::move(fields));
    }
    return item;
}

} // namespace

// State shared by all calls. An empty auth means no session is open. An empty editToken means one
// must be fetched before the next write. The password is kept so a session can be reopened, and
// traffic accumulates over every transfer.
struct GreaderClient::Impl {
    SyncAccount account;
    GreaderConnection connection;
    GreaderTraffic traffic;
    std::string password;
    std::string auth;
    std::string editToken;

    Answer Perform(const std::string& url, const std::string* form, bool authorised);
    SyncError Open(std::string_view what);
    SyncError FetchEditToken();
    /// One request with the session: opens it when needed, and once more when the server
    /// says it has expired; a write takes the edit token, fetched anew once when refused.
    SyncError Request(std::string_view what, const std::string& pathAndQuery, const Fields* form,
                      std::string& body);
    SyncError RequestJson(std::string_view what, const std::string& pathAndQuery,
                          const Fields* form, QJsonObject& out);
    SyncError RequestOk(std::string_view what, const std::string& path, const Fields& form);
};

Answer GreaderClient::Impl::Perform(const std::string& url, const std::string* form,
                                    bool authorised) {
    InitialiseNetwork();
    Answer answer;
    const EasyHandle easy(curl_easy_init());
    if (!easy) {
        answer.code = CURLE_FAILED_INIT;
        answer.curlMessage = "cannot start a request";
        return answer;
    }
    HeaderList headers;
    // curl_slist_append returns the list's head, or null on failure. Ownership passes to that head
    // without freeing the old list. On failure the existing list is kept and the header is
    // dropped.
    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* const longer = curl_slist_append(headers.get(), line.c_str());
        if (longer != nullptr) {
            static_cast<void>(headers.release());
            headers.reset(longer);
        }
    };
    // authorised is false for ClientLogin itself, which must be sent without a session header.
    if (authorised && !auth.empty())
        addHeader("Authorization: GoogleLogin auth=" + auth);
    if (form != nullptr)
        addHeader("Content-Type: application/x-www-form-urlencoded");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    BodySink sink{&answer.body, connection.maxBodyBytes};
    CURL* const e = easy.get();
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    // Stops curl from using signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, program_info::kUserAgent);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // Only http and https are allowed, for the first request and for each redirect.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // A login sent on after an http-to-https redirect must stay a POST.
    curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // An empty string asks for every encoding curl supports and has curl decode the body.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(connection.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(connection.totalTimeout.count()));
    // An empty host turns proxy use off, including proxies taken from the environment; an empty
    // NOPROXY list exempts no host.
    curl_easy_setopt(e, CURLOPT_PROXY, connection.proxyHost.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (!connection.proxyHost.empty() && connection.proxyPort > 0)
        curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(connection.proxyPort));
    if (!connection.certificateAuthorities.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, connection.certificateAuthorities.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    // The xferinfo callback runs only with progress enabled; it is how the abort flag takes
    // effect.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress);
    // curl takes a plain void*; Progress only reads the flag through a const pointer.
    curl_easy_setopt(e, CURLOPT_XFERINFODATA,
                     const_cast<void*>(static_cast<const void*>(connection.abort)));
    if (form != nullptr) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
    }
    answer.code = curl_easy_perform(e);
    // Copied so TransportError can tell an oversized body from other write errors.
    answer.bodyTooLarge = sink.tooLarge;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
    long requestSize = 0;
    long headerSize = 0;
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(e, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_easy_getinfo(e, CURLINFO_HEADER_SIZE, &headerSize);
    curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // Counts every attempt, including failed and retried ones. Sent is request headers plus
    // uploaded body; received is headers plus downloaded body.
    ++traffic.requests;
    traffic.bytesSent += requestSize + uploaded;
    traffic.bytesReceived += headerSize + downloaded;
    if (answer.code != CURLE_OK)
        answer.curlMessage = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(answer.code);
    return answer;
}

SyncError GreaderClient::Impl::Open(std::string_view what) {
    // ClientLogin form; the password goes only into this body.
    const Fields fields{{"Email", account.user}, {"Passwd", password}};
    const std::string form = Encode(fields);
    const Answer answer = Perform(account.apiRoot + "/accounts/ClientLogin", &form, false);
    if (answer.code != CURLE_OK)
        return TransportError(answer, what);
    if (answer.status == 401 || answer.status == 403)
        return Fail(SyncErrorKind::WrongLogin, "The server refused the user name or password");
    if (answer.status < 200 || answer.status >= 300)
        return StatusError(answer, what);
    // The body has lines such as "SID=...\nAuth=abc\n". The first trimmed "Auth=" line with a
    // value wins, e.g. "Auth=abc" gives "abc". A new session clears the old edit token.
    for (std::size_t start = 0; start < answer.body.size();) {
        const std::size_t end = std::min(answer.body.find('\n', start), answer.body.size());
        const std::string_view line =
            Trimmed(std::string_view(answer.body).substr(start, end - start));
        if (line.starts_with("Auth=") && line.size() > 5) {
            auth = std::string(line.substr(5));
            editToken.clear();
            return {};
        }
        start = end + 1;
    }
    // No Auth line: the answer is not from this API, with the web-page wording when it starts with
    // "<".
    return Garbage(what, Trimmed(answer.body).starts_with("<"));
}

// Fetched through Request without a form, so it may open a session but never asks for a token
// itself. Empty, over 1024 characters, markup or whitespace inside is rejected.
SyncError GreaderClient::Impl::FetchEditToken() {
    std::string body;
    SyncError error = Request("Token", "/reader/api/0/token", nullptr, body);
    if (error.Failed())
        return error;
    const std::string_view token = Trimmed(body);
    if (token.empty() || token.size() > 1024 ||
        token.find_first_of("<>\n \t") != std::string_view::npos)
        return Garbage("Token");
    editToken = std::string(token);
    return {};
}

SyncError GreaderClient::Impl::Request(std::string_view what, const std::string& pathAndQuery,
                                       const Fields* form, std::string& body) {
    // A read tries at most twice and a write three times. A stale token is renewed first, then the
    // session is reopened. Because reopening clears editToken, a token is fetched again before the
    // retry. A refusal after a fresh login ends as WrongLogin.
    bool reopened = false;
    bool tokenRenewed = false;
    for (;;) {
        if (auth.empty()) {
            // Login was never called, or was called with an empty password.
            if (password.empty())
                return Fail(SyncErrorKind::WrongLogin, "Not logged in");
            SyncError error = Open(what);
            if (error.Failed())
                return error;
            reopened = true;
        }
        std::string encoded;
        if (form != nullptr) {
            if (editToken.empty()) {
                SyncError error = FetchEditToken();
                if (error.Failed())
                    return error;
            }
            // T is added to a copy, so each retry carries the current token and the caller's form
            // is untouched.
            Fields withToken = *form;
            withToken.emplace_back("T", editToken);
            encoded = Encode(withToken);
        }
        Answer answer = Perform(account.apiRoot + pathAndQuery, form ? &encoded : nullptr, true);
        if (answer.code != CURLE_OK)
            return TransportError(answer, what);
        if (answer.status == 401 || answer.status == 403) {
            // A refused write may only carry a stale edit token; a refused session is opened
            // again once with the kept password.
            if (form != nullptr && !tokenRenewed) {
                tokenRenewed = true;
                editToken.clear();
                continue;
            }
            if (!reopened && !password.empty()) {
                auth.clear();
                continue;
            }
            return Fail(SyncErrorKind::WrongLogin, "The server refused the user name or password");
        }
        // Redirects are already followed, so any other non-2xx status is final.
        if (answer.status < 200 || answer.status >= 300)
            return StatusError(answer, what);
        // The content type alone says little: some servers send their "OK" as text/html.
        if (Trimmed(answer.body).starts_with("<"))
            return Garbage(what, true);
        body = std::move(answer.body);
        return {};
    }
}

// The body must be a JSON object at the top level.
SyncError GreaderClient::Impl::RequestJson(std::string_view what, const std::string& pathAndQuery,
                                           const Fields* form, QJsonObject& out) {
    std::string body;
    SyncError error = Request(what, pathAndQuery, form, body);
    if (error.Failed())
        return error;
    std::optional<QJsonObject> object = JsonObjectOf(body);
    if (!object)
        return Garbage(what);
    out = std::move(*object);
    return {};
}

SyncError GreaderClient::Impl::RequestOk(std::string_view what, const std::string& path,
                                         const Fields& form) {
    std::string body;
    SyncError error = Request(what, path, &form, body);
    if (error.Failed())
        return error;
    // Write endpoints answer with a bare "OK", with surrounding whitespace allowed.
    if (Trimmed(body) != "OK")
        return Garbage(what);
    return {};
}

// Nothing is sent here; the first request happens at Login or at the first call.
GreaderClient::GreaderClient(SyncAccount account, GreaderConnection connection)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->account = std::move(account);
    m_impl->connection = std::move(connection);
}

GreaderClient::~GreaderClient() {
    // The secrets do not outlive the client in freed memory.
    std::fill(m_impl->password.begin(), m_impl->password.end(), '\0');
    std::fill(m_impl->auth.begin(), m_impl->auth.end(), '\0');
}

// The password stays stored even if opening fails, so a later request will try ClientLogin again.
SyncError GreaderClient::Login(const std::string& password) {
    m_impl->password = password;
    m_impl->auth.clear();
    return m_impl->Open("Login");
}

SyncError GreaderClient::Subscriptions(std::vector<RemoteSubscription>& out) {
    QJsonObject object;
    SyncError error = m_impl->RequestJson(
        "Subscriptions", "/reader/api/0/subscription/list?output=json", nullptr, object);
    if (error.Failed())
        return error;
    const QJsonValue list = object.value(QLatin1String("subscriptions"));
    if (!list.isArray())
        return Garbage("Subscriptions");
    std::vector<RemoteSubscription> subscriptions;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject entry = value.toObject();
        RemoteSubscription subscription;
        subscription.streamId = Text(entry.value(QLatin1String("id")));
        if (!subscription.streamId.starts_with("feed/"))
            continue;
        subscription.title = Text(entry.value(QLatin1String("title")));
        subscription.feedUrl = Text(entry.value(QLatin1String("url")));
        if (subscription.feedUrl.empty())
            subscription.feedUrl = subscription.streamId.substr(5);
        subscription.htmlUrl = Text(entry.value(QLatin1String("htmlUrl")));
        for (const QJsonValue& category : entry.value(QLatin1String("categories")).toArray()) {
            const QJsonObject label = category.toObject();
            std::string name = Text(label.value(QLatin1String("label")));
            if (name.empty())
                name = LabelName(Text(label.value(QLatin1String("id"))));
            if (!name.empty())
                subscription.labels.push_back(std::move(name));
        }
        subscriptions.push_back(std::move(subscription));
    }
    out = std::move(subscriptions);
    return {};
}

SyncError GreaderClient::Labels(std::vector<RemoteLabel>& out) {
    QJsonObject object;
    SyncError error =
        m_impl->RequestJson("Labels", "/reader/api/0/tag/list?output=json", nullptr, object);
    if (error.Failed())
        return error;
    // Tags without "/label/", such as the starred state, have an empty name and are dropped.
    const QJsonValue list = object.value(QLatin1String("tags"));
    if (!list.isArray())
        return Garbage("Labels");
    std::vector<RemoteLabel> labels;
    for (const QJsonValue& value : list.toArray()) {
        RemoteLabel label;
        label.id = Text(value.toObject().value(QLatin1String("id")));
        label.name = LabelName(label.id);
        if (!label.name.empty())
            labels.push_back(std::move(label));
    }
    out = std::move(labels);
    return {};
}

namespace {

// Example: count 100, oldest first, newerThan 1700000000 gives
// "output=json&n=100&r=o&ot=1700000000"; empty or zero options are left out.
std::string StreamParameters(const StreamQuery& query) {
    Fields fields{{"output", "json"}, {"n", std::to_string(query.count)}};
    if (query.oldestFirst)
        fields.emplace_back("r", "o");
    if (query.newerThan > 0)
        fields.emplace_back("ot", std::to_string(query.newerThan));
    if (!query.includeTag.empty())
        fields.emplace_back("it", query.includeTag);
    if (!query.excludeTag.empty())
        fields.emplace_back("xt", query.excludeTag);
    if (!query.continuation.empty())
        fields.emplace_back("c", query.continuation);
    return Encode(fields);
}

} // namespace

// A missing items key yields an empty page. The continuation is empty when the server sends none,
// which ends paging.
SyncError GreaderClient::StreamContents(const StreamQuery& query, StreamPage<RemoteItem>& out) {
    QJsonObject object;
    SyncError error =
        m_impl->RequestJson("Items",
                            "/reader/api/0/stream/contents/" + StreamPath(query.streamId) + "?" +
                                StreamParameters(query),
                            nullptr, object);
    if (error.Failed())
        return error;
    const QJsonValue items = object.value(QLatin1String("items"));
    if (!items.isArray() && !items.isUndefined())
        return Garbage("Items");
    StreamPage<RemoteItem> page;
    for (const QJsonValue& value : items.toArray()) {
        std::optional<RemoteItem> item = ItemOf(value.toObject());
        if (item)
            page.entries.push_back(std::move(*item));
    }
    page.continuation = Text(object.value(QLatin1String("continuation")));
    out = std::move(page);
    return {};
}

// Here the stream goes in the s parameter, escaped whole, not into the path; itemRefs may also be
// null.
SyncError GreaderClient::StreamItemIds(const StreamQuery& query, StreamPage<std::int64_t>& out) {
    QJsonObject object;
    SyncError error =
        m_impl->RequestJson("Item states",
                            "/reader/api/0/stream/items/ids?s=" + Escape(query.streamId) + "&" +
                                StreamParameters(query),
                            nullptr, object);
    if (error.Failed())
        return error;
    const QJsonValue refs = object.value(QLatin1String("itemRefs"));
    if (!refs.isArray() && !refs.isUndefined() && !refs.isNull())
        return Garbage("Item states");
    StreamPage<std::int64_t> page;
    for (const QJsonValue& value : refs.toArray()) {
        const std::optional<std::int64_t> id =
            ParseItemId(Text(value.toObject().value(QLatin1String("id"))));
        if (id)
            page.entries.push_back(*id);
    }
    page.continuation = Text(object.value(QLatin1String("continuation")));
    out = std::move(page);
    return {};
}

// The ids are sent as repeated i fields in a form post, so this read also goes through the edit
// token.
SyncError GreaderClient::ItemContents(std::span<const std::int64_t> itemIds,
                                      std::vector<RemoteItem>& out) {
    Fields fields;
    for (const std::int64_t id : itemIds)
        fields.emplace_back("i", std::to_string(id));
    QJsonObject object;
    SyncError error =
        m_impl->RequestJson("Items", "/reader/api/0/stream/items/contents", &fields, object);
    if (error.Failed())
        return error;
    const QJsonValue items = object.value(QLatin1String("items"));
    if (!items.isArray() && !items.isUndefined())
        return Garbage("Items");
    std::vector<RemoteItem> found;
    for (const QJsonValue& value : items.toArray()) {
        std::optional<RemoteItem> item = ItemOf(value.toObject());
        if (item)
            found.push_back(std::move(*item));
    }
    out = std::move(found);
    return {};
}

// Example: batch [1,2,3] is refused because 2 vanished. Sent singly, 1 and 3 succeed and 2 is
// refused, so 2 is added to unknown and the call succeeds. Transport and login errors, and
// success, return at once.
SyncError GreaderClient::EditTag(std::span<const std::int64_t> itemIds, const std::string& addTag,
                                 const std::string& removeTag, std::vector<std::int64_t>* unknown) {
    if (itemIds.empty())
        return {};
    const auto send = [&](std::span<const std::int64_t> ids) {
        Fields fields;
        for (const std::int64_t id : ids)
            fields.emplace_back("i", std::to_string(id));
        if (!addTag.empty())
            fields.emplace_back("a", addTag);
        if (!removeTag.empty())
            fields.emplace_back("r", removeTag);
        return m_impl->RequestOk("Marks", "/reader/api/0/edit-tag", fields);
    };
    SyncError error = send(itemIds);
    if (error.kind != SyncErrorKind::Refused && error.kind != SyncErrorKind::NotAnApi)
        return error;
    // A single refused item is taken as unknown; without a list to report it, the call fails with
    // UnknownItem.
    if (itemIds.size() == 1) {
        if (unknown == nullptr)
            return Fail(SyncErrorKind::UnknownItem,
                        "The server no longer knows item " + std::to_string(itemIds.front()));
        unknown->push_back(itemIds.front());
        return {};
    }
    // One vanished item refuses a whole batch on some servers: find it.
    std::vector<std::int64_t> refused;
    for (const std::int64_t id : itemIds) {
        SyncError single = send(std::span<const std::int64_t>(&id, 1));
        if (single.kind == SyncErrorKind::Refused || single.kind == SyncErrorKind::NotAnApi)
            refused.push_back(id);
        else if (single.Failed())
            return single;
    }
    // When every single send is refused too, the batch's own error is returned.
    if (refused.size() == itemIds.size())
        return error; // the request itself is refused, not an item
    if (unknown == nullptr)
        return Fail(SyncErrorKind::UnknownItem,
                    "The server no longer knows item " + std::to_string(refused.front()));
    unknown->insert(unknown->end(), refused.begin(), refused.end());
    return {};
}

SyncError GreaderClient::MarkAllAsRead(const std::string& streamId, std::int64_t olderThanUsec) {
    const Fields fields{{"s", streamId}, {"ts", std::to_string(olderThanUsec)}};
    return m_impl->RequestOk("Mark all as read", "/reader/api/0/mark-all-as-read", fields);
}

// Success needs numResults of at least 1 and a streamId starting with "feed/"; otherwise the
// server's error text, if any, goes into a Refused error.
SyncError GreaderClient::QuickAdd(const std::string& feedUrl, std::string& streamId) {
    const Fields fields{{"quickadd", feedUrl}};
    QJsonObject object;
    SyncError error =
        m_impl->RequestJson("Subscribe", "/reader/api/0/subscription/quickadd", &fields, object);
    if (error.Failed())
        return error;
    const std::string id = Text(object.value(QLatin1String("streamId")));
    if (Number(object.value(QLatin1String("numResults"))) < 1 || !id.starts_with("feed/")) {
        std::string reason = Text(object.value(QLatin1String("error")));
        return Fail(SyncErrorKind::Refused,
                    "The server cannot subscribe to " + feedUrl +
                        (reason.empty() ? std::string() : " (" + reason + ")"));
    }
    streamId = id;
    return {};
}

// Only the options that are set are sent; labels are turned into stream ids first.
SyncError GreaderClient::EditSubscription(const SubscriptionChange& change) {
    Fields fields{{"ac", "edit"}, {"s", change.streamId}};
    if (!change.title.empty())
        fields.emplace_back("t", change.title);
    if (!change.addLabel.empty())
        fields.emplace_back("a", LabelStreamId(change.addLabel));
    if (!change.removeLabel.empty())
        fields.emplace_back("r", LabelStreamId(change.removeLabel));
    return m_impl->RequestOk("Subscription", "/reader/api/0/subscription/edit", fields);
}

SyncError GreaderClient::Unsubscribe(const std::string& streamId) {
    const Fields fields{{"ac", "unsubscribe"}, {"s", streamId}};
    return m_impl->RequestOk("Unsubscribe", "/reader/api/0/subscription/edit", fields);
}

// Totals for the client's whole lifetime, retries included.
const GreaderTraffic& GreaderClient::Traffic() const {
    return m_impl->traffic;
}

const SyncAccount& GreaderClient::Account() const {
    return m_impl->account;
}

// Changes are sent in order, and sent counts those done, so the caller can resume there after a
// failure. unknown is appended to, not cleared. Example, batch 2, [Read 1, Read 2, Read 3, Star
// 4]: read is added to [1,2], then to [3], then starred to [4], and sent ends at 4.
SyncError SendStateChanges(GreaderClient& client, std::span<const StateChange> changes,
                           std::size_t& sent, std::vector<std::int64_t>& unknown,
                           std::size_t batch) {
    sent = 0;
    // A batch of 0 is treated as 1 so the loop always advances.
    batch = std::max<std::size_t>(batch, 1);
    while (sent < changes.size()) {
        const StateChange& first = changes[sent];
        if (first.kind == StateChangeKind::MarkStreamRead) {
            SyncError error = client.MarkAllAsRead(first.streamId, first.olderThanUsec);
            if (error.Failed())
                return error;
            ++sent;
            continue;
        }
        std::size_t end = sent;
        std::vector<std::int64_t> ids;
        // Only consecutive changes of the same kind join a batch; a different kind or a full batch
        // starts the next request.
        while (end < changes.size() && changes[end].kind == first.kind && ids.size() < batch)
            ids.push_back(changes[end++].itemId);
        // Read and Star add a tag. Unread removes the read tag, and every other kind removes the
        // starred tag.
        const bool add = first.kind == StateChangeKind::Read || first.kind == StateChangeKind::Star;
        const std::string tag =
            first.kind == StateChangeKind::Read || first.kind == StateChangeKind::Unread
                ? kReadTag
                : kStarredTag;
        SyncError error =
            client.EditTag(ids, add ? tag : std::string(), add ? std::string() : tag, &unknown);
        if (error.Failed())
            return error;
        sent = end;
    }
    return {};
}
