#pragma once

#include "retrieval/http_fetch.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSQLiteDatabase;

// Each feed's small picture for the feed list, the feed header, tabs and notices. Kept as the
// bytes the server sent, in a table of its own ("feed_icons", removed with its feed), made
// when the first feed names or gets an icon; decoded only where it is shown, by Qt's image
// readers with a memory limit, never by the browser engine.

/// The largest icon accepted; larger answers are no icon.
inline constexpr std::size_t kMaxIconBytes = 256 * 1024;
/// An icon is fetched again (conditionally) this long after the last try.
inline constexpr std::int64_t kIconRefreshSeconds = 7 * 24 * 3600;

/// The picture formats accepted: those Qt reads without plugins beyond its own, none that can
/// carry script (no SVG).
enum class IconFormat { None, Png, Gif, Jpeg, Ico, Bmp, Webp };
/// The format `bytes` start like; None for anything else.
[[nodiscard]] IconFormat SniffIconFormat(std::string_view bytes);

struct StoredFeedIcon {
    std::string declaredUrl; ///< the address the feed document names, may be empty
    std::string url;         ///< where the stored picture came from
    std::string image;       ///< the picture's bytes; empty when none was found
    std::string etag, lastModified;
    std::int64_t fetchedAt = 0; ///< seconds since the epoch of the last try; 0: never tried
};

void EnsureFeedIconTable(TSQLiteDatabase& db);
/// Records the icon address the feed document names (from the channel); a changed address
/// makes the icon due at once.
void RememberDeclaredIcon(TSQLiteDatabase& db, int feedId, const std::string& url);
[[nodiscard]] std::optional<StoredFeedIcon> ReadFeedIcon(TSQLiteDatabase& db, int feedId);
/// Every stored picture by feed, for the lists: feed id and bytes.
[[nodiscard]] std::vector<std::pair<int, std::string>> StoredIconImages(TSQLiteDatabase& db);

/// What a fetch needs, read on the main thread.
struct IconFetchPlan {
    int feedId = 0;
    std::string declaredUrl;
    std::string homePage; ///< the feed's site (channel link), may be empty
    std::string feedUrl;
    /// Validators of the stored picture, sent when `storedUrl` is tried again.
    std::string storedUrl, etag, lastModified;
    std::string proxyHost;
    int proxyPort = 0;
};
/// The plan for the feed's icon when it is due (never tried, or tried a week ago or more, or
/// its declared address changed); nothing otherwise or when the feed is gone.
[[nodiscard]] std::optional<IconFetchPlan> PlanIconFetch(TSQLiteDatabase& db, int feedId,
                                                         std::int64_t now);

struct IconFetchOutcome {
    bool found = false;       ///< a picture arrived (in `image`)
    bool notModified = false; ///< the stored picture is current
    std::string url, image, etag, lastModified;
};
/// The addresses tried, in order: the declared one, the stored one, the icons the site's home
/// page names (<link rel="icon">, "shortcut icon", "apple-touch-icon"), then "/favicon.ico"
/// of the site and of the feed's host. Runs on a worker thread; never throws for network or
/// server faults.
[[nodiscard]] IconFetchOutcome FetchFeedIcon(const IconFetchPlan& plan,
                                             const std::atomic<bool>& abort);
/// Records a try's outcome: a new picture replaces the stored one; a failed try keeps it and
/// waits a week as a successful one does.
void StoreIconOutcome(TSQLiteDatabase& db, int feedId, const IconFetchOutcome& outcome,
                      std::int64_t now);
