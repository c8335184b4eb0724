#pragma once

#include "core/main_page.h"

#include <optional>

class TSQLiteDatabase;

/// Whether the automatic mark-as-read may act with `page` in front: only the Feeds and Search
/// pages show feed items. On any other page the countdown is to keep running and try again.
[[nodiscard]] bool AutoMarkActsOn(MainPage page);

/// What the views change after an item was marked read automatically.
struct AutoMarkedItem {
    /// The item whose rows (Feeds page and search results) now show the read icon.
    int itemId = 0;
    /// The feed whose row's unread count falls by one.
    int feedId = 0;
    /// The feed's unread count as stored after the change; nothing when the feed row is gone.
    std::optional<int> feedUnread;

    friend bool operator==(const AutoMarkedItem&, const AutoMarkedItem&) = default;
};

/// The countdown of a shown item ran out: marks it read and counts it in its feed's
/// `items_read`, both in one transaction, so the item and the count never disagree. An item
/// that is already read, or that was deleted while its countdown ran, changes nothing and
/// gives nothing.
std::optional<AutoMarkedItem> MarkShownItemAsRead(TSQLiteDatabase& db, int itemId);
