#pragma once

#include "core/size_scale.h"

#include <QString>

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
};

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
