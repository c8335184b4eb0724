#pragma once

#include "core/size_scale.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class TSQLiteDatabase;

/// A bin's texts as its dialog edits them.
struct NewsBinDraft {
    QString title;
    QString description;
    friend bool operator==(const NewsBinDraft&, const NewsBinDraft&) = default;
};

/// Whether another bin than `exceptBinId` (0: none) bears exactly this title; letter case
/// counts.
[[nodiscard]] bool NewsBinTitleTaken(TSQLiteDatabase& db, const QString& title,
                                     int exceptBinId = 0);

/// A new, empty bin that lists its copies newest first; returns its id.
/// The item list's built-in column widths are written scaled by `scale`.
int CreateNewsBin(TSQLiteDatabase& db, const NewsBinDraft& draft, const SizeScale& scale = {});

/// The bin's texts; nothing when there is no such bin.
[[nodiscard]] std::optional<NewsBinDraft> ReadNewsBinDraft(TSQLiteDatabase& db, int binId);

void SaveNewsBin(TSQLiteDatabase& db, int binId, const NewsBinDraft& draft);

/// Deletes the bin and its copies in one transaction.
void DeleteNewsBin(TSQLiteDatabase& db, int binId);

/// Every bin title, decoded, ordered by the stored titles: the copy dialog's list.
[[nodiscard]] QStringList NewsBinTitles(TSQLiteDatabase& db);

/// The bin of a title as the copy dialog lists it; nothing when no bin bears it.
[[nodiscard]] std::optional<int> NewsBinIdByTitle(TSQLiteDatabase& db, const QString& title);

/// Where the rows being copied into a bin come from.
enum class CopySource {
    Feed,    // `keys` are item_id: the item and its feed as stored now
    Folder,  // `keys` are folderitem_id: the folder copy, feed texts included
    NewsBin, // `keys` are newsbinitem_id: the bin copy (also of the target bin itself)
};

/// Copies the rows of `keys`, in that order, into the bin as full snapshots (the guid,
/// enclosure and page texts included), marked read and keeping their colour, and counts them in
/// the bin's `items_total` and `items_read`, all in one transaction. A copy does not depend on
/// its source: it survives the deletion of the item and of its feed. The same row may be copied
/// any number of times. An item whose feed row is gone is copied with empty feed texts; a key
/// with no row copies nothing. Returns the number of copies made.
int CopyToNewsBin(TSQLiteDatabase& db, int binId, CopySource source, std::span<const int> keys);
