#include "organise/folder_queue_step.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "organise/folder_rules.h"
#include "store/sqlite_database.h"
#include "workers/retrieval_observer.h"

#include <vector>

namespace {

std::vector<FolderRule> ReadRules(TSQLiteDatabase& db) {
    std::vector<FolderRule> rules;
    TSQLiteTable table = db.Query(
        "SELECT rule_id, folder_id, keyword, scope_title, scope_author, scope_description, "
        "regexp, regexp_case_sensitive, regexp_greedy FROM foldersrules ORDER BY rule_id");
    for (; !table.AtEnd(); table.Next()) {
        const auto on = [&table](int column) {
            return table.IntegerField(column) == 1;
        };
        rules.push_back({table.IntegerField(0), table.IntegerField(1),
                         DecodeUtf8(table.TextField(2)), on(3), on(4), on(5), on(6), on(7), on(8)});
    }
    return rules;
}

void Discard(TSQLiteDatabase& db, RetrievalObserver& observer, int itemId, const char* why) {
    db.Execute("DELETE FROM foldersaddqueue WHERE item_id=?", {itemId});
    observer.Log(QStringLiteral("Folder queue: item %1 dropped, %2")
                     .arg(QString::number(itemId), QString::fromLatin1(why)));
}

} // namespace

FolderStepResult ProcessNextQueuedItem(TSQLiteDatabase& db, RetrievalObserver& observer) {
    // The whole step holds the file's write lock: another process filing the same queue can
    // neither copy the same item between this test and this insert nor take the same head.
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    const TSQLiteTable head =
        db.Query("SELECT item_id FROM foldersaddqueue ORDER BY item_id LIMIT 1");
    if (head.RowCount() == 0)
        return FolderStepResult::QueueEmpty;
    const int itemId = head.IntegerField(0);
    observer.FolderStatusChanged(
        translate("LNG_ParseItemToFoldersThread_Processing").arg(QString::number(itemId)));

    // Kept as the raw stored bytes: the copy must carry the texts exactly as stored.
    const TSQLiteTable item =
        db.Query("SELECT feed_id, timestamp, title, link, description, author, category, comments, "
                 "source_text, source_url FROM items WHERE item_id=?",
                 {itemId});
    if (item.RowCount() == 0) {
        Discard(db, observer, itemId, "its item no longer exists");
        transaction.commit();
        observer.FolderStatusChanged({});
        return FolderStepResult::Discarded;
    }
    const int feedId = item.IntegerField(0);
    const TSQLiteTable feed =
        db.Query("SELECT xml_url, title, description, link FROM feeds WHERE feed_id=?", {feedId});
    if (feed.RowCount() == 0) {
        Discard(db, observer, itemId, "its feed no longer exists");
        transaction.commit();
        observer.FolderStatusChanged({});
        return FolderStepResult::Discarded;
    }

    const RuleTarget target{DecodeUtf8(item.TextField(2)), DecodeUtf8(item.TextField(5)),
                            DecodeUtf8(item.TextField(4))};
    std::vector<int> filedInto;
    for (const FolderRule& rule : ReadRules(db)) {
        if (!RuleMatches(rule, target))
            continue;
        if (db.Query("SELECT item_id FROM foldersitems WHERE item_id=? AND folder_id=?",
                     {itemId, rule.folderId})
                .RowCount() > 0)
            continue;
        db.Execute("INSERT INTO foldersitems (folder_id, item_id,feed_id,feed_title,feed_xml_url,"
                   "feed_description,feed_link,timestamp,title,link,description,author,category,"
                   "comments,source_text,source_url,item_color,read) VALUES (?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                   {rule.folderId, itemId, feedId, feed.TextField(1), feed.TextField(0),
                    feed.TextField(2), feed.TextField(3), item.TextField(1), item.TextField(2),
                    item.TextField(3), item.TextField(4), item.TextField(5), item.TextField(6),
                    item.TextField(7), item.TextField(8), item.TextField(9)});
        db.Execute("UPDATE folders SET items_total=1+items_total WHERE folder_id=?",
                   {rule.folderId});
        filedInto.push_back(rule.folderId);
    }

    db.Execute("DELETE FROM foldersaddqueue WHERE item_id=?", {itemId});
    transaction.commit();
    for (const int folderId : filedInto)
        observer.FolderItemAdded(folderId);
    observer.FolderStatusChanged({});
    return FolderStepResult::Processed;
}
