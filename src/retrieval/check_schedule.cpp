#include "retrieval/check_schedule.h"

#include "core/date_helpers.h"
#include "core/feed_address.h"
#include "retrieval/feed_http_cache.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"

bool IsFeedDue(const std::string& lastChecked, int checkEvery, const QDateTime& now) {
    const std::string threshold = FormatTimestamp(now.addSecs(-checkEvery)).toStdString();
    return threshold > lastChecked;
}

std::vector<int> DueFeeds(TSQLiteDatabase& db, const QDateTime& now) {
    std::vector<int> due;
    // A server that answered "come back later" is not asked before then.
    const std::unordered_set<int> waiting = db.HasTable("feed_http_cache")
                                                ? FeedsAskedToWait(db, now.toSecsSinceEpoch())
                                                : std::unordered_set<int>{};
    // The server of a synchronisation account fetches these; its sync brings their items.
    const std::unordered_set<int> synchronised = SynchronisedFeeds(db);
    TSQLiteTable feeds =
        db.Query("SELECT feed_id, last_checked, check_every, xml_url FROM feeds ORDER BY title");
    for (; !feeds.AtEnd(); feeds.Next()) {
        // A feed made from an imported file has nothing to fetch.
        if (IsFeedDue(feeds.TextField(1), feeds.IntegerField(2), now) &&
            !waiting.contains(feeds.IntegerField(0)) &&
            !synchronised.contains(feeds.IntegerField(0)) &&
            !IsImportedFileAddress(feeds.TextField(3)))
            due.push_back(feeds.IntegerField(0));
    }
    return due;
}
