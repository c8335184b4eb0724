#pragma once

#include <QString>

/// What the feed workers tell the program around them. Every call arrives on the main thread.
/// The desktop program shows these in its status bar and lists; the command line prints some
/// and ignores the rest. The defaults do nothing.
class RetrievalObserver {
public:
    virtual ~RetrievalObserver() = default;

    /// Status of the download worker; an empty text clears it.
    virtual void DownloadStatusChanged(const QString& /*text*/) {}
    /// A check failed: the download, or storing what it brought (the reason then starts with
    /// "storing"). The feed's last check time did not move, so it stays due.
    virtual void DownloadFailed(int /*feedId*/, const QString& /*reason*/) {}
    /// Status of the parse worker; an empty text clears it.
    virtual void ParseStatusChanged(const QString& /*text*/) {}
    /// A stored document was handled: `newItems` were stored; `usable` is false when the
    /// document was not a feed (nothing stored, but the feed counts as checked).
    virtual void FeedChecked(int /*feedId*/, int /*newItems*/, bool /*usable*/) {}
    /// The feed's row and, when it is shown, its item list must be redrawn.
    virtual void RefreshFeedRow(int /*feedId*/) {}
    /// New items arrived and the user wants to hear it.
    virtual void PlayNewItemSound(const QString& /*soundFile*/) {}
    /// Status of the folder-rule worker; an empty text clears it.
    virtual void FolderStatusChanged(const QString& /*text*/) {}
    /// A copy of an item was filed into the folder.
    virtual void FolderItemAdded(int /*folderId*/) {}
    /// `count` copies were filed into the folder at once; by default one FolderItemAdded each.
    virtual void FolderItemsAdded(int folderId, int count) {
        for (int i = 0; i < count; ++i)
            FolderItemAdded(folderId);
    }
    /// Checks in a row met the same permanent redirect, so the feed's address became its
    /// target.
    virtual void FeedAddressChanged(int /*feedId*/, const QString& /*from*/,
                                    const QString& /*to*/) {}
    /// The feed's icon was fetched anew: lists showing it redraw it.
    virtual void FeedIconChanged(int /*feedId*/) {}
    /// Something went wrong that the user is not asked about; worth a line in a log.
    virtual void Log(const QString& /*line*/) {}
};
