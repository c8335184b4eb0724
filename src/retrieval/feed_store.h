#pragma once

#include "retrieval/feed_document.h"

#include <span>
#include <string>

class TSQLiteDatabase;

// The database side of handling one parsed document. Each function is one short step run on
// the main thread.

/// Refreshes the feed's channel columns; an empty channel title keeps the feed's title.
void UpdateChannel(TSQLiteDatabase& db, int feedId, const ChannelFields& channel);

/// Fills the temporary comparison table with the feed's 512 most recently stored items.
void BuildComparisonTable(TSQLiteDatabase& db, int feedId);
void DropComparisonTable(TSQLiteDatabase& db);

/// What the insertion of an item needs besides the item.
struct ItemInsertContext {
    int feedId = 0;
    bool downloadPage = false; // the feed wants each new item's page fetched
    std::string now;           // stored timestamp for items without a date of their own
};

/// Stores the items that are not duplicates of a compared item, each with its folder-queue
/// row (and page-queue row when wanted), and raises the feed's item total. All of them go in
/// one transaction; nothing of a failed call stays. Returns how many were stored.
int InsertNewItems(TSQLiteDatabase& db, const ItemInsertContext& context,
                   std::span<const ItemFields> items);

/// Records when the feed was last checked.
void SetLastChecked(TSQLiteDatabase& db, int feedId, const std::string& timestamp);
