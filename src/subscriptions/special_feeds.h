#pragma once

#include "subscriptions/feed_operations.h"

#include <QString>

#include <optional>
#include <string>

class TSQLiteDatabase;

/// The two outside services a feed can be subscribed to by a single name.
enum class SpecialService { LiveJournal, YahooGroups };

/// The hosts the addresses are built on.
inline constexpr const char* kLiveJournalHost = "www.livejournal.com";
inline constexpr const char* kYahooGroupsFeedHost = "rss.groups.yahoo.com";

/// The feed address for a user or group name: "http://" + host + "/users/" + name +
/// "/data/rss" or "/group/" + name + "/rss". The name is one path segment: every character a
/// segment cannot hold as it is ("/", "?", "#", "%", blanks, anything outside ASCII) is
/// percent-encoded from UTF-8, so no name can change the address's host, path or query.
[[nodiscard]] std::string SpecialFeedAddress(SpecialService service, const QString& name);

/// name + " @ LiveJournal" or name + " @ Yahoo! Groups", the name as typed.
[[nodiscard]] QString SpecialFeedTitle(SpecialService service, const QString& name);

/// The settings a feed subscribed by name gets when the user does not change them.
[[nodiscard]] NewFeed SpecialFeedDefaults(SpecialService service, const QString& name, int groupId);

/// Inserts a feed subscribed by name, with the columns such a row carries (the keep columns
/// stay NULL, which keeps everything; the item filter starts at all items). Nothing when the
/// address is already subscribed.
std::optional<int> AddSpecialFeed(TSQLiteDatabase& db, const NewFeed& feed);
