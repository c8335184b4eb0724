/*
 * Moves queued item ids from foldersaddqueue into folder copies. ProcessQueuedItems takes a batch
 * of queue heads under one immediate transaction, reads and compiles every rule once, and hands
 * each item to FileItem. FileItem checks that the item and its feed still exist, tests the item's
 * title, author and description against each rule, and copies the item with its feed texts into
 * each matching folder at most once before dropping the queue entry. Feed columns are cached in a
 * map shared by all items of a batch. After the commit, the observer gets one FolderItemsAdded
 * call per folder with its count. ProcessNextQueuedItem is a batch of one.
 */
#include "organise/folder_queue_step.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "organise/folder_rules.h"
#include "store/sqlite_database.h"
#include "workers/retrieval_observer.h"

#include <map>
#include <optional>
#include <vector>

namespace {

// Reads the rules of every folder ordered by rule_id, so each item is tested against them in the
// same order.
std::vector<FolderRule> ReadRules(TSQLiteDatabase& db) {
    std::vector<FolderRule> rules;
    TSQLiteTable table = db.Query(
        "SELECT rule_id, folder_id, keyword, scope_title, scope_author, scope_description, "
        "regexp, regexp_case_sensitive, regexp_greedy FROM foldersrules ORDER BY rule_id");
    for (; !table.AtEnd(); table.Next()) {
        const auto on = [&table](int column) {
            // Any stored value other than 1 reads as off.
            return table.IntegerField(column) == 1;
        };
        rules.push_back({table.IntegerField(0), table.IntegerField(1),
                         DecodeUtf8(table.TextField(2)), on(3), on(4), on(5), on(6), on(7), on(8)});
    }
    return rules;
}

void Discard(TSQLiteDatabase& db, RetrievalObserver& observer, int itemId, const char* why) {
    // The entry is removed so the next batch does not take it again.
    db.Execute("DELETE FROM foldersaddqueue WHERE item_id=?", {itemId});
    observer.Log(QStringLiteral("Folder queue: item %1 dropped, %2")
                     .arg(QString::number(itemId), QString::fromLatin1(why)));
}

/// The rules of one batch with their patterns built once.
struct CompiledRules {
    // Each pattern is kept at the same index as its rule, which FileItem relies on when it pairs
    // rules[r] with patterns[r].
    explicit CompiledRules(std::vector<FolderRule> read) : rules(std::move(read)) {
        patterns.reserve(rules.size());
        for (const FolderRule& rule : rules)
            patterns.push_back(BuildRulePattern(rule));
    }
    std::vector<FolderRule> rules;
    std::vector<QRegularExpression> patterns;
};

/// The feed columns a folder copy carries, read once per feed and batch.
struct FeedColumns {
    std::string xmlUrl, title, description, link;
};

/// Files one queued item; the outcome for it, and the folders it went into in `filedInto`.
FolderStepResult FileItem(TSQLiteDatabase& db, RetrievalObserver& observer, int itemId,
                          const CompiledRules& compiled,
                          std::map<int, std::optional<FeedColumns>>& feeds,
                          std::vector<int>& filedInto) {
    // Kept as the raw stored bytes: the copy must carry the texts exactly as stored. Without
    // a rule nothing is copied, so only the feed is read, to tell a dead entry.
    const TSQLiteTable item =
        compiled.rules.empty()
            ? db.Query("SELECT feed_id FROM items WHERE item_id=?", {itemId})
            : db.Query("SELECT feed_id, timestamp, title, link, description, author, category, "
                       "comments, source_text, source_url FROM items WHERE item_id=?",
                       {itemId});
    if (item.RowCount() == 0) {
        Discard(db, observer, itemId, "its item no longer exists");
        return FolderStepResult::Discarded;
    }
    const int feedId = item.IntegerField(0);
    // Each feed is looked up once per batch. A missing feed is cached as nullopt too, so later
    // items of that feed are discarded without another query.
    auto known = feeds.find(feedId);
    if (known == feeds.end()) {
        const TSQLiteTable feed = db.Query(
            "SELECT xml_url, title, description, link FROM feeds WHERE feed_id=?", {feedId});
        std::optional<FeedColumns> columns;
        if (feed.RowCount() > 0)
            columns = FeedColumns{feed.TextField(0), feed.TextField(1), feed.TextField(2),
                                  feed.TextField(3)};
        known = feeds.emplace(feedId, std::move(columns)).first;
    }
    if (!known->second) {
        Discard(db, observer, itemId, "its feed no longer exists");
        return FolderStepResult::Discarded;
    }
    const FeedColumns& feed = *known->second;

    if (!compiled.rules.empty()) {
        // RuleTarget takes title, author and description in that order, which are columns 2, 5 and
        // 4 of the item query.
        const RuleTarget target{DecodeUtf8(item.TextField(2)), DecodeUtf8(item.TextField(5)),
                                DecodeUtf8(item.TextField(4))};
        for (std::size_t r = 0; r < compiled.rules.size(); ++r) {
            const FolderRule& rule = compiled.rules[r];
            if (!RuleMatches(rule, compiled.patterns[r], target))
                continue;
            // Two rules of the same folder can both match. For example, if rules 3 and 8 of folder
            // 5 both match an item, rule 3 copies it, rule 8 finds the row and skips, and folder
            // 5's total rises by one.
            if (db.Query("SELECT item_id FROM foldersitems WHERE item_id=? AND folder_id=?",
                         {itemId, rule.folderId})
                    .RowCount() > 0)
                continue;
            db.Execute(
                "INSERT INTO foldersitems (folder_id, item_id,feed_id,feed_title,feed_xml_url,"
                "feed_description,feed_link,timestamp,title,link,description,author,category,"
                "comments,source_text,source_url,item_color,read) VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                {rule.folderId, itemId, feedId, feed.title, feed.xmlUrl, feed.description,
                 feed.link, item.TextField(1), item.TextField(2), item.TextField(3),
                 item.TextField(4), item.TextField(5), item.TextField(6), item.TextField(7),
                 item.TextField(8), item.TextField(9)});
            db.Execute("UPDATE folders SET items_total=1+items_total WHERE folder_id=?",
                       {rule.folderId});
            filedInto.push_back(rule.folderId);
        }
    }
    // Also reached when there are no rules, so such items are only taken off the queue.
    db.Execute("DELETE FROM foldersaddqueue WHERE item_id=?", {itemId});
    return FolderStepResult::Processed;
}

} // namespace

FolderBatchResult ProcessQueuedItems(TSQLiteDatabase& db, RetrievalObserver& observer,
                                     std::size_t maxItems, std::chrono::milliseconds budget) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + budget;
    FolderBatchResult result;
    // The whole batch holds the file's write lock: another process filing the same queue can
    // neither copy the same item between a test and its insert nor take the same entries.
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    std::vector<int> heads;
    // DISTINCT makes an item queued twice count as one head. The limit is at least 1, so a
    // maxItems of 0 still takes one item.
    db.ForEachRow("SELECT DISTINCT item_id FROM foldersaddqueue WHERE item_id IS NOT NULL "
                  "ORDER BY item_id LIMIT ?",
                  {static_cast<long long>(std::max<std::size_t>(maxItems, 1))},
                  [&](const TSQLiteRow& row) { heads.push_back(row.IntegerField(0)); });
    if (heads.empty()) {
        result.queueEmpty = true;
        return result;
    }
    // The status names the first head of the batch.
    observer.FolderStatusChanged(
        translate("LNG_ParseItemToFoldersThread_Processing").arg(QString::number(heads.front())));

    const CompiledRules compiled(ReadRules(db));
    std::map<int, std::optional<FeedColumns>> feeds;
    std::vector<int> filedInto;
    std::size_t done = 0;
    for (const int itemId : heads) {
        // The done > 0 test lets the first item be filed even when the budget has already run out.
        if (done > 0 && Clock::now() >= deadline)
            break;
        if (FileItem(db, observer, itemId, compiled, feeds, filedInto) ==
            FolderStepResult::Processed)
            ++result.processed;
        else
            ++result.discarded;
        ++done;
    }
    transaction.commit();
    // The queue counts as empty only when every head was filed and fewer than maxItems heads were
    // found. With maxItems 4096, 10 heads all filed give true, while exactly 4096 heads give false
    // and the next batch finds the queue empty.
    result.queueEmpty = done == heads.size() && heads.size() < maxItems;

    // One notice per folder and batch: a folder page reloads its list once, not per item.
    std::map<int, int> added;
    for (const int folderId : filedInto)
        ++added[folderId];
    for (const auto& [folderId, count] : added)
        observer.FolderItemsAdded(folderId, count);
    observer.FolderStatusChanged({});
    return result;
}

FolderStepResult ProcessNextQueuedItem(TSQLiteDatabase& db, RetrievalObserver& observer) {
    // A batch of one: the first item is always filed whatever the budget, so this files the oldest
    // entry if there is one.
    const FolderBatchResult batch = ProcessQueuedItems(db, observer, 1, std::chrono::hours(1));
    if (batch.processed > 0)
        return FolderStepResult::Processed;
    if (batch.discarded > 0)
        return FolderStepResult::Discarded;
    return FolderStepResult::QueueEmpty;
}
