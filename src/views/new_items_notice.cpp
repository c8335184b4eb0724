/*
 * Gathers each feed's new-item count over a round of checks and turns the counts into notification
 * text. Add merges repeated reports, Take sorts, formats and then clears the batch, and
 * TotalUnreadItems sums the stored counts of all feeds.
 */
#include "views/new_items_notice.h"

#include "core/language.h"
#include "store/sqlite_database.h"

#include <algorithm>

namespace {

// The number of feeds the body names. The rest are counted in the "and more" text.
constexpr std::size_t kFeedsNamed = 3;

} // namespace

void NewItemsBatch::Add(int feedId, const QString& title, int count) {
    // Zero or negative counts are ignored, so a feed with nothing new never enters the total or
    // the body.
    if (count <= 0)
        return;
    for (Feed& feed : m_feeds) {
        if (feed.feedId == feedId) {
            feed.count += count;
            // The latest title wins when the same feed is reported again.
            feed.title = title;
            return;
        }
    }
    m_feeds.push_back({feedId, title, count});
}

int NewItemsBatch::Total() const {
    int total = 0;
    for (const Feed& feed : m_feeds)
        total += feed.count;
    return total;
}

NewItemsBatch::Notice NewItemsBatch::Take() {
    Notice notice;
    if (m_feeds.empty())
        return notice;
    // Most new items first; among equals the feed that reported first.
    std::stable_sort(m_feeds.begin(), m_feeds.end(),
                     [](const Feed& a, const Feed& b) { return a.count > b.count; });
    notice.total = Total();
    notice.feedId = m_feeds.front().feedId;
    notice.summary =
        notice.total == 1
            ? translate("LNG_Notification_OneNewItem")
            : translate("LNG_Notification_NewItems").arg(QString::number(notice.total));
    QStringList named;
    for (std::size_t i = 0; i < std::min(m_feeds.size(), kFeedsNamed); ++i)
        named << QStringLiteral("%1 (%2)").arg(m_feeds[i].title, QString::number(m_feeds[i].count));
    notice.body = named.join(QStringLiteral(", "));
    // For example, counts 7, 3, 2, 1 and 1 give a total of 14 and the body "A (7), B (3), C (2)",
    // which goes into the AndMoreFeeds text with 2.
    if (m_feeds.size() > kFeedsNamed)
        notice.body = translate("LNG_Notification_AndMoreFeeds")
                          .arg(notice.body, QString::number(m_feeds.size() - kFeedsNamed));
    m_feeds.clear();
    return notice;
}

int TotalUnreadItems(TSQLiteDatabase& db) {
    const TSQLiteTable sum =
        db.Query("SELECT COALESCE(SUM(items_total - items_read), 0) FROM feeds");
    return sum.RowCount() == 0 ? 0 : static_cast<int>(sum.IntegerField(0));
}
