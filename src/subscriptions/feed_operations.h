#pragma once

#include "core/size_scale.h"
#include "retrieval/feed_retention.h"

#include <QString>

#include <array>
#include <optional>
#include <string>

class TSQLiteDatabase;

/// The settings the feed dialog collects for a new subscription, with its defaults.
struct NewFeed {
    int groupId = 0;
    std::string xmlUrl;
    std::string title;
    int checkEvery = 900; // 15 minutes
    int newspaperStyle = 0;
    int newspaperFilter = 1;
    bool downloadPage = false;
    bool useDefaultProxy = true;
    std::string proxyServer;
    int proxyPort = 3128;
    bool playSound = true;
    bool defaultSound = true;
    std::string soundFile;
    /// Scales the item list's built-in column widths (55, 55, 175) as they are first written.
    SizeScale columnScale;
    /// Beyond the dialog's first pages: what a check keeps, and the user name of an HTTP login
    /// (its password lives in the desktop's secret store, never in the database).
    Retention retention;
    std::string wwwLogin;

    friend bool operator==(const NewFeed&, const NewFeed&) = default;
};

/// The same fields, read back from and written to an existing feed.
using FeedSettings = NewFeed;

/// The check intervals a feed may have, in seconds, in the order the dialog lists them.
inline constexpr std::array<int, 15> kCheckIntervals{300,    600,    900,    1800,    3600,
                                                     7200,   10800,  21600,  43200,   86400,
                                                     172800, 259200, 604800, 1209600, 2419200};
/// Stored when no interval is chosen.
inline constexpr int kDefaultCheckEvery = 900;

/// The list entry for a stored interval: the one with exactly that many seconds, 0 for any
/// other value.
[[nodiscard]] int CheckIntervalIndex(int seconds);
/// The seconds of a list entry; kDefaultCheckEvery when no entry (or no valid one) is chosen.
[[nodiscard]] int CheckIntervalSeconds(int index);

/// Whether another feed (not `editedFeedId`) already has exactly this address.
[[nodiscard]] bool FeedAddressTaken(TSQLiteDatabase& db, const std::string& xmlUrl,
                                    int editedFeedId = 0);

/// The id of the feed with exactly this address (letter case counts), if any.
[[nodiscard]] std::optional<int> FeedIdByAddress(TSQLiteDatabase& db, const std::string& xmlUrl);

/// The id of the group with exactly this title, 0 (all feeds) when there is none.
[[nodiscard]] int GroupIdByTitle(TSQLiteDatabase& db, const std::string& title);

/// The title of a group decoded from UTF-8: for 0 the all-feeds entry's interface text, for an
/// id that names no group the empty text.
[[nodiscard]] QString GroupTitleById(TSQLiteDatabase& db, int groupId);

/// Inserts the subscription with the starting values every new feed gets; dated in 2005 so
/// the scheduler finds it due at its next pass. Returns the new feed id, or nothing when the
/// address is already subscribed.
std::optional<int> AddFeed(TSQLiteDatabase& db, const NewFeed& feed);

/// The settings of a stored feed; nothing when there is no such feed.
[[nodiscard]] std::optional<FeedSettings> ReadFeedSettings(TSQLiteDatabase& db, int feedId);

/// Rewrites the settings the feed dialog edits, leaving channel data, counters and list
/// layout alone. False (nothing written) when another feed has the new address.
bool UpdateFeed(TSQLiteDatabase& db, int feedId, const FeedSettings& feed);

/// Removes the feed and its items in one transaction. Copies of its items in folders and news
/// bins, and entries still waiting in the work queues, stay.
void DeleteFeed(TSQLiteDatabase& db, int feedId);
