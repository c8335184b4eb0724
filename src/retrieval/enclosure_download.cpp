/*
 * Streams one media file to disk through a single blocking curl transfer whose callbacks share one
 * `Transfer` record. `ReceiveHeader` notes where each answer's Content-Range starts, `WriteBody`
 * opens the ".part" file on the first body byte through `StartBody` and then appends under the
 * size cap, and `OnProgress` reports totals that include the resumed part. Once
 * `curl_easy_perform` returns, the flags the callbacks set choose the result. Only a whole, fully
 * written answer renames the part file to the target. A resume the server will not continue
 * deletes the part file and downloads once more from zero.
 */
#include "retrieval/enclosure_download.h"

#include "retrieval/http_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

struct EasyCloser {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// State of one try. `resumedFrom` is the part file's size that the range request continues, set
// back to 0 when the answer starts over; `written` counts this answer's bytes only, so the file
// holds `resumedFrom + written`.
struct Transfer {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::string partPath;
    std::uint64_t resumedFrom = 0;
    std::uint64_t written = 0;
    std::uint64_t maxBytes = 0;
    bool started = false; // the first body byte decided between appending and starting over
    bool tooLarge = false;
    bool diskFailed = false;
    bool misplaced = false; // a part answer that does not start where the part file ends
    /// Where the answer's "Content-Range" says its bytes start; -1 without one.
    std::int64_t rangeStart = -1;
    CURL* easy = nullptr;
};

/// Opens the part file for the answer that arrived: appended to when the server continues
/// where the earlier try stopped (206), started over otherwise.
bool StartBody(Transfer& t) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Only bytes that start exactly where the part file ends continue it; a whole answer
    // replaces it, and a part from elsewhere is of no use.
    const bool partial = status == 206;
    // Example: a 1000-byte part file sends "Range: 1000-"; a 206 whose Content-Range starts at
    // 1000 is appended, while one starting at 500 or carrying no Content-Range (rangeStart -1) is
    // refused.
    const bool continues =
        partial && t.resumedFrom > 0 && t.rangeStart == static_cast<std::int64_t>(t.resumedFrom);
    // A 206 from byte 0 is still a whole file and starts over with "wb"; any other part answer
    // that does not continue is marked misplaced, so DownloadEnclosure can retry from zero.
    if (partial && !continues && t.rangeStart != 0) {
        t.misplaced = true;
        return false;
    }
    if (!continues)
        t.resumedFrom = 0;
    t.file.reset(std::fopen(t.partPath.c_str(), continues ? "ab" : "wb"));
    // Set even when fopen fails: WriteBody then returns 0 and curl aborts, so the failed start is
    // not retried on the next chunk.
    t.started = true;
    return t.file != nullptr;
}

// curl calls this once per header line, status lines included, for every answer along a redirect
// chain. The name compares case-insensitively; "Content-Range: bytes 1000-1999/5000" yields 1000
// and unreadable digits leave -1.
std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "content-range:";
    if (line.size() > kName.size() &&
        std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
        })) {
        const std::size_t digits = line.find_first_of("0123456789", kName.size());
        std::int64_t start = -1;
        if (digits != std::string_view::npos)
            std::from_chars(line.data() + digits, line.data() + line.size(), start);
        t.rangeStart = start;
    } else if (line.starts_with("HTTP/")) {
        t.rangeStart = -1; // a new answer (after a redirect) says its own range
    }
    return size * count;
}

// Returning anything other than `bytes` makes curl abort with a write error; the flags set here
// say why, for the result chosen after the transfer.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (!t.started && !StartBody(t)) {
        // A misplaced answer is no disk fault: it leads to a fresh try instead.
        t.diskFailed = !t.misplaced;
        return 0;
    }
    // The cap counts the resumed part too. Example: maxBytes 100, resumedFrom 60, written 30, a
    // 20-byte chunk gives 110, so the transfer stops as too large.
    if (t.resumedFrom + t.written + bytes > t.maxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, t.file.get()) != bytes) {
        t.diskFailed = true;
        return 0;
    }
    t.written += bytes;
    return bytes;
}

struct ProgressState {
    const EnclosureProgress* progress;
    const Transfer* transfer;
    bool cancelled = false;
};

// `now` and `total` count only this answer's bytes, so the resumed part is added; a total of 0
// means curl does not know the size yet and is reported as -1.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& p = *static_cast<ProgressState*>(user);
    if (p.progress == nullptr || !*p.progress)
        return 0;
    const std::uint64_t held = p.transfer->resumedFrom + static_cast<std::uint64_t>(now);
    const std::int64_t whole =
        total > 0 ? static_cast<std::int64_t>(p.transfer->resumedFrom) + total : -1;
    if (!(*p.progress)(held, whole)) {
        // A nonzero return aborts the transfer with a callback error; the flag lets the result say
        // "Cancelled" instead of a curl message.
        p.cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

EnclosureDownloadResult DownloadEnclosure(const EnclosureDownloadRequest& request,
                                          const EnclosureProgress& progress) {
    EnclosureDownloadResult result;
    std::error_code error;
    // The target is never overwritten; only a missing target goes on.
    if (std::filesystem::exists(request.target, error)) {
        result.error = "The file exists already";
        return result;
    }
    InitialiseNetwork();
    const std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
    if (!easy) {
        result.error = "Out of memory";
        return result;
    }
    Transfer t;
    t.easy = easy.get();
    t.partPath = request.target + ".part";
    t.maxBytes = request.maxBytes;
    // With no part file the call reports an error and the download starts at 0. A part file
    // already at or over the cap is not resumed and is overwritten by the new answer.
    const auto partSize = std::filesystem::file_size(t.partPath, error);
    if (!error && partSize > 0 && partSize < request.maxBytes)
        t.resumedFrom = partSize;
    ProgressState state{&progress, &t};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Built here so its buffer stays valid through curl_easy_perform.
    const std::string range = std::to_string(t.resumedFrom) + "-";
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A status of 400 or more ends the transfer with CURLE_HTTP_RETURNED_ERROR before any body is
    // written; 416 is recognised by that below.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    // A transfer that moves less than a byte a second for the stall time has stalled.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl takes whole seconds, at least 1: 30000 ms gives 30 and 500 ms gives 1.
    curl_easy_setopt(
        e, CURLOPT_LOW_SPEED_TIME,
        static_cast<long>(std::max<long long>(1, request.stallTimeout.count() / 1000)));
    // An empty proxy host turns proxies off even when the environment names one; the empty
    // no-proxy list stops the environment's exceptions from applying to the given proxy.
    curl_easy_setopt(e, CURLOPT_PROXY, request.proxyHost.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (request.proxyPort > 0)
        curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(request.proxyPort));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&t));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReceiveHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, static_cast<void*>(&t));
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, static_cast<void*>(&state));
    // curl's own limit counts only this answer, hence the cap less the resumed part; an announced
    // size above it fails before any byte arrives.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.maxBytes - t.resumedFrom));
    if (t.resumedFrom > 0)
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());

    const CURLcode code = curl_easy_perform(e);
    // With an empty body WriteBody never runs, so the file is created here.
    if (code == CURLE_OK && !t.started && !StartBody(t)) // an empty file is a file too
        t.diskFailed = true;
    result.bytes = t.resumedFrom + t.written;
    if (t.file && std::fflush(t.file.get()) != 0)
        t.diskFailed = true;
    t.file.reset();
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // The retry removes the part file, so the nested call finds none and starts at 0, which keeps
    // this recursion to one level.
    if (t.resumedFrom > 0 &&
        (t.misplaced || (code == CURLE_HTTP_RETURNED_ERROR && status == 416))) {
        // The server no longer has, or does not send, what the part file continues: start
        // over, once, as the part file is gone now.
        std::filesystem::remove(t.partPath, error);
        return DownloadEnclosure(request, progress);
    }
    // Cancellation is checked first because it also shows up as a curl error; a file too large
    // also drops its part file, which could never be completed under the cap.
    if (state.cancelled) {
        result.cancelled = true;
        result.error = "Cancelled";
    } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        // Rounded up to whole MiB: the default 2 GiB cap reads 2048, and a 1.5 MiB cap reads 2.
        constexpr std::uint64_t kMiB = 1024 * 1024;
        result.error =
            "Larger than " + std::to_string((request.maxBytes + kMiB - 1) / kMiB) + " MiB";
        std::filesystem::remove(t.partPath, error);
    } else if (t.diskFailed) {
        result.error = "The file could not be written";
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        result.error = "HTTP " + std::to_string(status);
    } else if (code != CURLE_OK) {
        result.error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    } else {
        // Only here does the target appear; when the rename fails the part file stays for the next
        // try.
        std::filesystem::rename(t.partPath, request.target, error);
        if (error)
            result.error = "The file could not be written";
        else
            result.ok = true;
    }
    return result;
}
