#pragma once

#include "retrieval/feed_document.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class TSQLiteDatabase;
class TSQLiteRow;

// The database side of handling one parsed document. Each function is one short step run on
// the main thread.

/// Refreshes the feed's channel columns; an empty channel title keeps the feed's title.
void UpdateChannel(TSQLiteDatabase& db, int feedId, const ChannelFields& channel);

/// The duplicate test of one document: a document item is a duplicate when one of the feed's
/// most recently stored items has the same title and description and, when the document item
/// has a timestamp, the same timestamp. The window is the feed's 512 newest items, or as many
/// as the document holds when that is more, so an unchanged document never adds anything.
/// Texts compare byte for byte, as SQL's "=" does, except that stored texts are read as the
/// reader stores them now (controls XML forbids left out, U+0080–U+009F as windows-1252), and
/// an item's earlier title counts as well as its title; a NULL column equals nothing. Items stored
/// from the document being handled are not added, so an item listed twice in one document is
/// stored twice.
///
/// Compact: a 64-bit hash and the item id per stored item; a hash that matches is confirmed
/// by reading that item back, so a collision never drops an item.
class ComparisonSet {
public:
    static constexpr std::size_t kMinimumWindow = 512;

    ComparisonSet(int feedId, std::size_t documentItems);

    /// Run inside each batch's write transaction, before its tests: the first call reads the
    /// window, later calls add what other connections stored since, so the test always sees
    /// the file as it is when the inserts happen.
    void Refresh(TSQLiteDatabase& db);
    [[nodiscard]] bool Contains(TSQLiteDatabase& db, const ItemFields& item) const {
        return Match(db, item).has_value();
    }
    /// The stored row `item` is a duplicate of: its id, or 0 when it matches an item retention
    /// removed (remembered without a row); nothing when it is new.
    [[nodiscard]] std::optional<std::int64_t> Match(TSQLiteDatabase& db,
                                                    const ItemFields& item) const;
    /// An item this document stored; it stays out of the comparison.
    void NoteStored(std::int64_t itemId);

private:
    struct Entry {
        std::uint64_t hash;
        std::int64_t itemId;
        friend bool operator<(const Entry& a, const Entry& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.itemId < b.itemId;
        }
    };
    void Add(std::int64_t itemId, const TSQLiteRow& row);
    [[nodiscard]] std::optional<std::int64_t> Holds(TSQLiteDatabase& db, const ItemFields& item,
                                                    const std::string& title) const;
    [[nodiscard]] bool Confirms(TSQLiteDatabase& db, std::int64_t itemId, const ItemFields& item,
                                const std::string& title, bool dated) const;

    int m_feedId;
    std::size_t m_window;
    bool m_loaded = false;
    std::int64_t m_newestSeen = 0;
    std::vector<Entry> m_dated;                // timestamp, title, description
    std::vector<Entry> m_undated;              // title, description
    std::unordered_set<std::string> m_removed; // RemovedItemKey of either, for removed items
    /// Ids this document stored, as ascending closed ranges: ids mostly come one after another.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_stored;
    [[nodiscard]] bool StoredHere(std::int64_t itemId) const;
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
/// page-queue row when wanted), and raises the feed's item total. The comparison and all the
/// inserts run in one immediate write transaction, so a second writer on the file can neither
/// store the same items in between nor see half of them; nothing of a failed call stays.
/// Returns how many were stored. `stored`, when given, is called inside the transaction for
/// each item stored, with its index in `items` and its new id, for rows that go with it;
/// `duplicate` for each item left out as a duplicate of a stored row, with that row's id.
int InsertNewItems(
    TSQLiteDatabase& db, const ItemInsertContext& context, ComparisonSet& compared,
    std::span<const ItemFields> items,
    const std::function<void(std::size_t index, std::int64_t itemId)>& stored = {},
    const std::function<void(std::size_t index, std::int64_t itemId)>& duplicate = {});

/// Records when the feed was last checked.
void SetLastChecked(TSQLiteDatabase& db, int feedId, const std::string& timestamp);
