/*
 * Reads the links-to-open table for the links list and writes back its check boxes and deletions.
 * Each writer runs all its statements under one TransactionGuard and calls commit only after the
 * last one, so a batch of checks or deletions is stored together.
 */
#include "views/links_list.h"

#include "core/text_helpers.h"
#include "store/sqlite_database.h"

std::vector<LinkRow> ReadLinkList(TSQLiteDatabase& db) {
    std::vector<LinkRow> rows;
    db.ForEachRow(
        "SELECT link_id, link_title, link_url, link_selected FROM linkstoopen ORDER BY link_title",
        {}, [&rows](const TSQLiteRow& row) {
            // Addresses taken from feeds often keep the "&amp;" of their XML; the one shown,
            // which is also the one opened, has the "&" the address means.
            QString url = CleanForDisplay(DecodeUtf8(row.TextView(2)));
            url.replace(QLatin1String("&amp;"), QLatin1String("&"));
            // Fields go in LinkRow's order. A NULL link_selected, or any stored value other than 1
            // (2, for instance), reads as unchecked.
            rows.push_back({row.IntegerField(0), CleanForDisplay(DecodeUtf8(row.TextView(1))),
                            std::move(url), !row.IsNull(3) && row.IntegerField(3) == 1});
        });
    return rows;
}

void SaveLinkChecks(TSQLiteDatabase& db, const std::vector<LinkCheck>& checks) {
    TransactionGuard transaction(db);
    // Unchecked rows are written as well, so a box cleared in the list clears a stored 1. An empty
    // vector commits an empty transaction.
    for (const LinkCheck& check : checks)
        db.Execute(check.checked ? "UPDATE linkstoopen SET link_selected=1 WHERE link_id=?"
                                 : "UPDATE linkstoopen SET link_selected=0 WHERE link_id=?",
                   {check.linkId});
    transaction.commit();
}

void DeleteLinks(TSQLiteDatabase& db, const std::vector<int>& linkIds) {
    TransactionGuard transaction(db);
    for (const int linkId : linkIds)
        db.Execute("DELETE FROM linkstoopen WHERE link_id=?", {linkId});
    transaction.commit();
}
