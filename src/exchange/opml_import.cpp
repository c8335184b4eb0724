/*
 * Adds feeds from parsed OPML outlines, either straight into the local database or, when a sync
 * account exists, through the server. The local path works in steps, each inside one transaction,
 * that end by row count or elapsed time; after each commit the step's counts and newly found
 * groups are folded into the overall result, and the progress callback may then cancel. Both paths
 * skip outlines that are not feeds, list refused addresses with a reason, and count an address
 * that is already subscribed, or repeated in the file, as already subscribed.
 */
#include "exchange/opml_import.h"

#include "core/feed_address.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"
#include "subscriptions/feed_operations.h"
#include "subscriptions/group_by_title.h"

#include <QElapsedTimer>

#include <iterator>
#include <map>
#include <optional>
#include <unordered_set>

namespace {

/// A step ends after this many rows or this much time, whichever comes first: long enough
/// that commits do not dominate, short enough that the window repaints and a cancel comes
/// quickly.
constexpr std::size_t kMaxRowsPerStep = 2048;
constexpr qint64 kMaxStepMilliseconds = 50;

// Compared below with addresses as CheckFeedAddress returns them, so both sides must have the same
// text to match.
std::unordered_set<std::string> SubscribedAddresses(TSQLiteDatabase& db) {
    std::unordered_set<std::string> addresses;
    db.ForEachRow("SELECT xml_url FROM feeds", {},
                  [&](const TSQLiteRow& row) { addresses.emplace(row.TextView(0)); });
    return addresses;
}

/// The outline's feed address as it would be subscribed, or nothing when it is not one the
/// program takes; the refusal is then listed with its reason.
std::optional<std::string> AcceptedAddress(const OpmlOutline& outline,
                                           std::vector<RefusedOutline>& refused) {
    const QString given = QString::fromStdString(outline.xmlUrl);
    const FeedAddress address = CheckFeedAddress(given, BareHosts::Refused);
    if (!address.Accepted()) {
        refused.push_back({outline.title, outline.xmlUrl, FeedAddressRefusal(given, address)});
        return std::nullopt;
    }
    return address.address;
}

} // namespace

OpmlImportResult ImportOpmlOutlines(TSQLiteDatabase& db, std::span<const OpmlOutline> outlines,
                                    const OpmlImportOptions& options,
                                    const ExchangeProgress& progress) {
    OpmlImportResult result;
    // Read once: one lookup per outline in memory instead of one query each.
    std::unordered_set<std::string> subscribed = SubscribedAddresses(db);
    // Maps folder title to group id and holds only groups from committed steps; stepGroups
    // collects the current step's own until its commit, when merge moves them in.
    std::map<std::string, int> groupOfFolder;
    const int total = static_cast<int>(outlines.size());
    std::size_t next = 0;
    while (next < outlines.size()) {
        OpmlImportResult step;
        std::map<std::string, int> stepGroups;
        QElapsedTimer clock;
        clock.start();
        {
            TransactionGuard transaction(db);
            const std::size_t first = next;
            // The time limit applies only after a step's first outline, so each step handles at
            // least one and the loop always advances; with 5000 fast outlines the steps hold 2048,
            // 2048 and 904.
            for (; next < outlines.size() && next - first < kMaxRowsPerStep &&
                   !(next > first && clock.elapsed() >= kMaxStepMilliseconds);
                 ++next) {
                const OpmlOutline& outline = outlines[next];
                if (!outline.IsFeed())
                    continue;
                const std::optional<std::string> address = AcceptedAddress(outline, step.refused);
                if (!address)
                    continue;
                // Checked before the group, so a known feed never leaves an empty new group.
                if (subscribed.contains(*address)) {
                    ++step.alreadySubscribed;
                    continue;
                }
                // Without a folder, or with foldersAsGroups off, the feed goes to options.groupId.
                int groupId = options.groupId;
                if (options.foldersAsGroups && !outline.folder.empty()) {
                    if (const auto known = groupOfFolder.find(outline.folder);
                        known != groupOfFolder.end()) {
                        groupId = known->second;
                    } else if (const auto fresh = stepGroups.find(outline.folder);
                               fresh != stepGroups.end()) {
                        groupId = fresh->second;
                    } else {
                        // Looked up first so that groupsCreated counts only groups
                        // FindOrCreateGroup had to make.
                        const bool existed = GroupIdByTitle(db, outline.folder) != 0;
                        groupId = FindOrCreateGroup(db, outline.folder);
                        stepGroups.emplace(outline.folder, groupId);
                        if (!existed)
                            ++step.groupsCreated;
                    }
                }
                NewFeed feed;
                feed.groupId = groupId;
                feed.xmlUrl = *address;
                feed.title = outline.title;
                feed.checkEvery = 600;
                feed.newspaperFilter = 0;
                // A false return counts as already subscribed; on success the address joins the
                // set, so a repeat later in the file is caught before AddFeed.
                if (AddFeed(db, feed)) {
                    ++step.added;
                    subscribed.insert(*address);
                } else {
                    ++step.alreadySubscribed;
                }
            }
            transaction.commit();
        }
        // Counted only once committed, so a failure never reports rows that are not there.
        result.added += step.added;
        result.alreadySubscribed += step.alreadySubscribed;
        result.groupsCreated += step.groupsCreated;
        std::move(step.refused.begin(), step.refused.end(), std::back_inserter(result.refused));
        groupOfFolder.merge(stepGroups);
        const int done = static_cast<int>(next);
        // A cancel on the last step is not reported, since every outline is then done: with 5000
        // outlines and done at 5000, cancelled stays false.
        if (progress && !progress(done, total) && done < total) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

namespace {

// Collects the new feeds in one pass, then hands them all to SubscribeFeedsOnServer, which also
// reports progress and cancel; the result is built from what it returns.
OpmlImportResult ImportOnServer(TSQLiteDatabase& db, std::span<const OpmlOutline> outlines,
                                const OpmlImportOptions& options, const ServerCall& server,
                                const ExchangeProgress& progress) {
    OpmlImportResult result;
    std::unordered_set<std::string> subscribed = SubscribedAddresses(db);
    // The chosen group's label, used for any outline without a folder or when folders are not
    // taken as groups.
    const std::string chosenLabel = LabelForGroup(db, options.groupId);
    std::vector<FeedForServer> feeds;
    for (const OpmlOutline& outline : outlines) {
        if (!outline.IsFeed())
            continue;
        const std::optional<std::string> address = AcceptedAddress(outline, result.refused);
        if (!address)
            continue;
        // insert both checks and records, so an address repeated within the file is counted as
        // already subscribed too.
        if (!subscribed.insert(*address).second) {
            ++result.alreadySubscribed;
            continue;
        }
        std::string label = chosenLabel;
        if (options.foldersAsGroups && !outline.folder.empty()) {
            // A group of the folder's title that the server knows by another label keeps it.
            const int groupId = GroupIdByTitle(db, outline.folder);
            label = groupId != 0 ? LabelForGroup(db, groupId) : outline.folder;
        }
        feeds.push_back({*address, outline.title, label});
    }
    const ServerSubscriptionsAdded added = SubscribeFeedsOnServer(db, server, feeds, progress);
    result.added = static_cast<int>(added.feedIds.size());
    result.groupsCreated = added.groupsAdded;
    result.pendingOnServer = added.acceptedNotListed;
    result.cancelled = added.cancelled;
    for (const FeedRefusedByServer& refused : added.refused)
        result.refusedByServer.push_back(
            {refused.feed.title, refused.feed.feedUrl, QString::fromStdString(refused.reason)});
    return result;
}

} // namespace

OpmlImportResult ImportOpml(TSQLiteDatabase& db, std::span<const OpmlOutline> outlines,
                            const OpmlImportOptions& options, const ServerCall& server,
                            const ExchangeProgress& progress) {
    // The server path is taken only when a server call is given and the database has a sync
    // account; otherwise feeds are added locally.
    if (server && HasSyncAccount(db))
        return ImportOnServer(db, outlines, options, server, progress);
    return ImportOpmlOutlines(db, outlines, options, progress);
}
