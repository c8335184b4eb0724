#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TSQLiteDatabase;

// The state changes the reader makes in an item list: read or unread, a colour mark, deletion.
// Each works on one of the three kinds of item rows and keeps the counts of the row's container
// (feed, folder or news bin) in the same transaction as the rows they count.

/// Where the rows of an item list live.
enum class ItemSource {
    Feed,    // items, counted in feeds
    Folder,  // foldersitems, counted in folders
    NewsBin, // newsbinsitems, counted in newsbins
};

/// A colour action and the value it stores in `item_color` (red in the low byte).
struct ItemColorChoice {
    const char* action;
    int value;
};
inline constexpr std::array<ItemColorChoice, 7> kItemColorChoices{{
    {"A_Item_Color_None", 0},
    {"A_Item_Color_Red", 255},
    {"A_Item_Color_Green", 32768},
    {"A_Item_Color_Blue", 16711680},
    {"A_Item_Color_Yellow", 65535},
    {"A_Item_Color_Fuchsia", 16711935},
    {"A_Item_Color_Aqua", 16776960},
}};

/// A container's counts as stored.
struct ContainerCounts {
    int total = 0;
    int read = 0;
    [[nodiscard]] int Unread() const { return total - read; }
    friend bool operator==(const ContainerCounts&, const ContainerCounts&) = default;
};

/// What a change did: how many rows it changed, and the container's counts afterwards
/// (nothing when the container row is gone).
struct ItemStateChange {
    int changed = 0;
    std::optional<ContainerCounts> counts;
};

/// Marks the rows of `keys` that belong to the container read (`read`) or unread. Only rows whose
/// stored state is the opposite one change, and exactly those are counted in the container's
/// `items_read`, so the count cannot drift from the rows however stale the list on screen is.
/// One statement for all rows, so a list of 100,000 is marked at the speed of the bare SQL.
ItemStateChange SetItemsRead(TSQLiteDatabase& db, ItemSource source, int containerId,
                             std::span<const int> keys, bool read);

/// Marks every item of the feed read, those a filter hides included, and sets the feed's
/// `items_read` to its `items_total`.
ItemStateChange MarkFeedAsRead(TSQLiteDatabase& db, int feedId);

/// Stores `color` on the rows of `keys`; returns how many rows there were. The copies of an item
/// in folders and news bins keep their own colour.
int SetItemsColor(TSQLiteDatabase& db, ItemSource source, std::span<const int> keys, int color);

/// Deletes the rows of `keys` that belong to the container and lowers its `items_total` by
/// their number and its `items_read` by the number of them that were read. Deleting an item
/// leaves its copies in folders and news bins alone, and deleting a copy leaves the item.
ItemStateChange DeleteItems(TSQLiteDatabase& db, ItemSource source, int containerId,
                            std::span<const int> keys);

/// What the views change after a folder copy was marked read by its countdown.
struct AutoMarkedFolderItem {
    int folderItemId = 0;
    int folderId = 0;
    /// The folder's unread count as stored after the change; nothing when the folder is gone.
    std::optional<int> folderUnread;
    friend bool operator==(const AutoMarkedFolderItem&, const AutoMarkedFolderItem&) = default;
};

/// The countdown of a shown folder copy ran out: marks it read and counts it in its folder, in
/// one transaction. The copy's item and that item's feed stay as they are. A copy already read,
/// or deleted meanwhile, changes nothing and gives nothing.
std::optional<AutoMarkedFolderItem> MarkShownFolderItemAsRead(TSQLiteDatabase& db,
                                                              int folderItemId);
