#pragma once

#include "retrieval/feed_document.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TSQLiteDatabase;
class TSQLiteRow;

// The database side of handling one parsed document. Each function is one short step run on
// the main thread.

/// Refreshes the feed's channel columns; an empty channel title keeps the feed's title.
void UpdateChannel(TSQLiteDatabase& db, int feedId, const ChannelFields& channel);

/// The feed's 512 most recently stored items, as the duplicate rule compares them: a document
/// item is a duplicate when one of them has the same title and description and, when the
/// document item has a timestamp, the same timestamp. Texts compare byte for byte, as SQL's
/// "=" does; a NULL column equals nothing. Items stored from the document being handled are
/// not added, so an item listed twice in one document is stored twice.
class ComparisonSet {
public:
    /// Reads the items; runs on the main thread like every query.
    static ComparisonSet Load(TSQLiteDatabase& db, int feedId);
    [[nodiscard]] bool Contains(const ItemFields& item) const;

private:
    std::unordered_set<std::string> m_dated;   // timestamp, title, description
    std::unordered_set<std::string> m_undated; // title, description
    std::unordered_set<std::string> m_removed; // RemovedItemKey of either, for removed items
};

/// The keys under which the duplicate rule knows a stored row (timestamp, title,
/// description): none when title or description is NULL, else the undated key, and the dated
/// one when the timestamp is not NULL.
[[nodiscard]] std::vector<std::string> DuplicateKeys(const TSQLiteRow& row);

/// How an item that retention removed is remembered (table "removeditems"): the SHA-1 of a
/// duplicate key in hex, so a long description costs a fixed 40 bytes. The duplicate rule
/// treats a remembered item as stored, so a document that still lists it does not bring it
/// back.
[[nodiscard]] std::string RemovedItemKey(std::string_view duplicateKey);

/// What the insertion of an item needs besides the item.
struct ItemInsertContext {
    int feedId = 0;
    bool downloadPage = false; // the feed wants each new item's page fetched
    std::string now;           // stored timestamp for items without a date of their own
};

/// Stores the items that `compared` does not hold, each with its folder-queue row (and
/// page-queue row when wanted), and raises the feed's item total. All of them go in one
/// transaction; nothing of a failed call stays. Returns how many were stored.
int InsertNewItems(TSQLiteDatabase& db, const ItemInsertContext& context,
                   const ComparisonSet& compared, std::span<const ItemFields> items);

/// Records when the feed was last checked.
void SetLastChecked(TSQLiteDatabase& db, int feedId, const std::string& timestamp);
