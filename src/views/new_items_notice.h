#pragma once

#include <QString>

#include <vector>

class TSQLiteDatabase;

/// The new items of one round of checks, gathered for a single desktop notification.
/// Main thread only.
class NewItemsBatch {
public:
    /// `count` new items arrived for the feed titled `title`; a feed reported twice adds up.
    void Add(int feedId, const QString& title, int count);
    [[nodiscard]] bool IsEmpty() const { return m_feeds.empty(); }
    /// Total new items so far.
    [[nodiscard]] int Total() const;

    /// What the notification says: a summary with the count ("12 new items") and a body
    /// naming up to three feeds, the ones with most new items first ("Alpha (7), Beta (3)
    /// and 2 more feeds"); the feed a click should show is the first named. Empties the batch.
    struct Notice {
        QString summary;
        QString body;
        int feedId = 0;
        int total = 0;
    };
    [[nodiscard]] Notice Take();

private:
    struct Feed {
        int feedId;
        QString title;
        int count;
    };
    std::vector<Feed> m_feeds;
};

/// Unread items of all feeds together: the sum of every feed's total minus its read count.
[[nodiscard]] int TotalUnreadItems(TSQLiteDatabase& db);
