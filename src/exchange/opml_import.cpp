#include "exchange/opml_import.h"

#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "subscriptions/group_by_title.h"

#include <algorithm>
#include <map>

namespace {

/// Rows per transaction: large enough that commits do not dominate, small enough that the
/// window repaints often and a cancel comes quickly.
constexpr std::size_t kRowsPerStep = 256;

} // namespace

OpmlImportResult ImportOpmlOutlines(TSQLiteDatabase& db, std::span<const OpmlOutline> outlines,
                                    const OpmlImportOptions& options,
                                    const ExchangeProgress& progress) {
    OpmlImportResult result;
    std::map<std::string, int> groupOfFolder;
    const int total = static_cast<int>(outlines.size());
    for (std::size_t first = 0; first < outlines.size(); first += kRowsPerStep) {
        const auto step = outlines.subspan(first, std::min(kRowsPerStep, outlines.size() - first));
        OpmlImportResult stepResult;
        std::map<std::string, int> stepGroups;
        {
            TransactionGuard transaction(db);
            for (const OpmlOutline& outline : step) {
                if (!outline.IsFeed())
                    continue;
                // Checked before the group, so a known feed never leaves an empty new group.
                if (FeedIdByAddress(db, outline.xmlUrl)) {
                    ++stepResult.alreadySubscribed;
                    continue;
                }
                int groupId = options.groupId;
                if (options.foldersAsGroups && !outline.folder.empty()) {
                    if (const auto known = groupOfFolder.find(outline.folder);
                        known != groupOfFolder.end()) {
                        groupId = known->second;
                    } else if (const auto fresh = stepGroups.find(outline.folder);
                               fresh != stepGroups.end()) {
                        groupId = fresh->second;
                    } else {
                        const bool existed = GroupIdByTitle(db, outline.folder) != 0;
                        groupId = FindOrCreateGroup(db, outline.folder);
                        stepGroups.emplace(outline.folder, groupId);
                        if (!existed)
                            ++stepResult.groupsCreated;
                    }
                }
                NewFeed feed;
                feed.groupId = groupId;
                feed.xmlUrl = outline.xmlUrl;
                feed.title = outline.title;
                feed.checkEvery = 600;
                feed.newspaperFilter = 0;
                if (AddFeed(db, feed))
                    ++stepResult.added;
                else
                    ++stepResult.alreadySubscribed;
            }
            transaction.commit();
        }
        // Counted only once committed, so a failure never reports rows that are not there.
        result.added += stepResult.added;
        result.alreadySubscribed += stepResult.alreadySubscribed;
        result.groupsCreated += stepResult.groupsCreated;
        groupOfFolder.merge(stepGroups);
        const int done = static_cast<int>(first + step.size());
        if (progress && !progress(done, total) && done < total) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}
