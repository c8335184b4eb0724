#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class TSQLiteDatabase;

// The media files of items (podcast episodes, videos, pictures), in the table "enclosures":
// an item may carry several. The table is made with the first enclosure stored, so a file
// that never met one is the file earlier versions made, and older copies of the program
// neither see nor break it. Triggers remove an item's rows with the item and a bin copy's
// with the copy, whichever copy of the program deletes them.

/// A media file an item carries, UTF-8.
struct EnclosureFields {
    std::string url;          ///< absolute, http or https
    std::string type;         ///< the media type the document gives ("audio/mpeg"); may be empty
    std::int64_t length = -1; ///< bytes; -1 when the document does not say
    std::int64_t durationSeconds = -1; ///< -1 when the document does not say
    bool thumbnail = false;            ///< a picture for the item, not a file to play or save
    friend bool operator==(const EnclosureFields&, const EnclosureFields&) = default;
};

/// Creates the table, its indexes and triggers when missing.
void EnsureEnclosureTable(TSQLiteDatabase& db);

/// Stores `enclosures` for item `itemId` in their order. Call inside the transaction that
/// stores the item.
void StoreItemEnclosures(TSQLiteDatabase& db, std::int64_t itemId,
                         std::span<const EnclosureFields> enclosures);

/// The enclosures of an item in stored order; none when the table does not exist yet.
[[nodiscard]] std::vector<EnclosureFields> ItemEnclosures(TSQLiteDatabase& db, std::int64_t itemId);
/// The items of feed `feedId` that carry at least one file to play or save (a thumbnail alone
/// does not count), from one query, so a long item list can mark them without asking per row.
/// None when the table does not exist yet.
[[nodiscard]] std::unordered_set<int> FeedItemsWithEnclosures(TSQLiteDatabase& db, int feedId);
/// The enclosures kept with a news-bin copy, which outlive the item it was copied from.
[[nodiscard]] std::vector<EnclosureFields> NewsBinCopyEnclosures(TSQLiteDatabase& db,
                                                                 std::int64_t newsbinItemId);

/// Gives the bin copy `newsbinItemId` the enclosures of item `itemId`, or, when
/// `fromNewsBinItemId` is set, those of that earlier bin copy. Call inside the copy's
/// transaction.
void CopyEnclosuresToNewsBinCopy(TSQLiteDatabase& db, std::int64_t newsbinItemId,
                                 std::int64_t itemId, std::int64_t fromNewsBinItemId = 0);
