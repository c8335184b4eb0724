#pragma once

#include <QList>
#include <QObject>

/// Tells every list that shows items of the `items` table what the reader changed elsewhere,
/// so a list can follow without re-reading: the Feeds page announces here, and any other view
/// of the same items (search results) listens. One object for the program's life, owned by the
/// main window; main thread only. Ids are `item_id`s: folder and news-bin copies keep their own
/// state and are never announced.
class ItemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// These items are now stored as read (1) or unread (0): marked by hand or by the countdown.
    void readChanged(const QList<int>& itemIds, int read);
    /// Every item of the feed was marked read.
    void feedMarkedRead(int feedId);
    /// These items now carry this colour mark.
    void colorChanged(const QList<int>& itemIds, int color);
    /// These items were deleted.
    void itemsDeleted(const QList<int>& itemIds);
};
