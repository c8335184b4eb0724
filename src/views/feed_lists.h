#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TSQLiteDatabase;

/// The group selector's entries and the one to select at start-up.
struct GroupSelector {
    /// Entry 0 is the all-feeds entry (its interface text); then every group title, decoded
    /// from UTF-8 and not cleaned, in the order of the stored titles' bytes.
    QStringList entries;
    /// Index of the entry that the persisted group selects; 0 when it names no group.
    int selected = 0;
};

/// Reads the selector's entries and restores the persisted "SELECTED_GROUP". A stored value
/// of 0, or one that is not a number, selects the all-feeds entry. Otherwise the group's title
/// is compared with the group entries; when several are equal the last one wins, when none is
/// the all-feeds entry is selected.
[[nodiscard]] GroupSelector ReadGroupSelector(TSQLiteDatabase& db);

/// The group an entry of the selector stands for. Entry 0 always stands for all feeds (0),
/// even when a group bears the same title; any other entry is found again by its title, so of
/// two groups with the same title the first the database returns is meant.
[[nodiscard]] int GroupIdOfEntry(TSQLiteDatabase& db, int entryIndex, const QString& entryText);

/// The user chose an entry: stores its group as "SELECTED_GROUP" and returns the group id the
/// feed list is to be filled for.
int ChooseGroup(TSQLiteDatabase& db, int entryIndex, const QString& entryText);

/// Pictures of a feed row, by their index in the list's icon set.
enum class FeedIcon { Unread = 0, Read = 1 };

/// One row of the feed list. The counts are the list's own copy: the item actions change
/// them in place rather than re-reading the list.
struct FeedRow {
    int feedId = 0;
    /// The title decoded and cleaned for display; the address when that comes out empty.
    QString title;
    /// `items_total` minus `items_read`; can be negative in a damaged database.
    int unread = 0;
    int total = 0;

    /// Only exactly zero counts as nothing unread: a negative count still draws the unread
    /// badge and a bold title.
    [[nodiscard]] bool HasUnread() const { return unread != 0; }
    [[nodiscard]] FeedIcon Icon() const { return HasUnread() ? FeedIcon::Unread : FeedIcon::Read; }

    friend bool operator==(const FeedRow&, const FeedRow&) = default;
};

/// The feed list for a group: for a group id, its feeds by stored title; for 0, all feeds,
/// those with unread items first, each part by stored title. Titles are ordered by their
/// UTF-8 bytes, not by the displayed text. Reads the counts from the feeds table only.
[[nodiscard]] std::vector<FeedRow> ReadFeedList(TSQLiteDatabase& db, int groupId);

/// A feed's row as it is after new items were stored, with the item list settings needed to
/// refill the list when the feed is the selected one.
struct FeedRowRefresh {
    /// Here an address shown in place of an empty title is cleaned for display as well.
    FeedRow row;
    int itemsPos = 0;
    int itemsSort = 0;
    int itemsFilter = 0;
};

/// The first row after `current` (then from the top, `current` itself last) of a feed with
/// unread items; nothing when no other row has any. `current` may be -1.
[[nodiscard]] std::optional<int> NextFeedRowWithUnread(const std::vector<FeedRow>& rows,
                                                       int current);

/// The fresh row of one feed; nothing when the feed no longer exists.
[[nodiscard]] std::optional<FeedRowRefresh> FeedRowById(TSQLiteDatabase& db, int feedId);
