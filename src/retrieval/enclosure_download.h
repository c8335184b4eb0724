#pragma once

#include "core/program_info.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Saving an item's media file (a podcast episode, a video) to a file of the user's choice.
// Unlike a feed document it may be large, so it streams to disk, resumes where an earlier try
// stopped, and is bounded by its own size cap rather than a feed's.

struct EnclosureDownloadRequest {
    std::string url;
    /// The file to write. The bytes go to `target + ".part"` first and the file appears only
    /// once it is whole; an existing `target` is never replaced (the caller asks the user and
    /// removes it first).
    std::string target;
    std::uint64_t maxBytes = std::uint64_t{2} * 1024 * 1024 * 1024;
    /// Empty: no proxy at all.
    std::string proxyHost;
    int proxyPort = 0;
    /// Longest wait for the next byte; a slow but moving transfer is never cut.
    std::chrono::milliseconds stallTimeout{30000};
    std::chrono::milliseconds connectTimeout{30000};
    std::string userAgent = program_info::kUserAgent;
};

struct EnclosureDownloadResult {
    bool ok = false;
    bool cancelled = false;
    /// Short English reason when !ok ("HTTP 404", "Larger than 2048 MiB", "Cancelled").
    std::string error;
    /// Bytes in the file (or in its ".part" file when not ok).
    std::uint64_t bytes = 0;
};

/// Called now and then with the bytes held so far and the whole size (-1 when unknown);
/// returns false to cancel. Runs on the downloading thread.
using EnclosureProgress = std::function<bool(std::uint64_t done, std::int64_t total)>;

/// Blocking download of `request.url` (http or https only, redirects included, certificates
/// checked) into `request.target`. A ".part" file left by an earlier try is continued with a
/// range request when the server supports ranges, started over when it does not. A cancelled
/// or failed download keeps its ".part" file for the next try. Never throws for network,
/// server or disk faults. Reentrant.
[[nodiscard]] EnclosureDownloadResult DownloadEnclosure(const EnclosureDownloadRequest& request,
                                                        const EnclosureProgress& progress = {});
