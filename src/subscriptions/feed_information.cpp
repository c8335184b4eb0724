/*
 * Gathers what the feed information window shows for one feed. One query reads the feed's channel
 * fields, its counters, its last check time and its stored document, turning each text from UTF-8
 * into a QString. These values become rows labelled by interface text keys, with the unread count
 * derived from the two counters. The search index row comes from a helper that reports the index's
 * size and, while a build is still running, how far it has come.
 */
#include "subscriptions/feed_information.h"

#include "core/date_helpers.h"
#include "core/language.h"
#include "core/text_helpers.h"
#include "store/item_search_index.h"
#include "store/sqlite_database.h"

#include <QLocale>

namespace {

/// The search index's size, and how far its build has come while it is not complete.
QString SearchIndexText(TSQLiteDatabase& db) {
    const SearchIndexState state = ReadSearchIndexState(db);
    // No index at all shows the N/A text instead of a size.
    if (!state.present)
        return translate("LNG_MainForm_FeedInfo_NA");
    const QString size = QLocale().formattedDataSize(SearchIndexBytes(db));
    if (state.Complete())
        return size;
    // One query gives both counts: column 0 counts all items, and column 1 counts items whose id
    // is above unindexedUpTo. The size, then column 1, then column 0 fill the translated text in
    // that order.
    const TSQLiteTable counts =
        db.Query("SELECT count(*), (SELECT count(*) FROM items WHERE item_id > ?) FROM items",
                 {state.unindexedUpTo});
    return translate("LNG_MainForm_FeedInfo_SearchIndexBuilding")
        .arg(size)
        .arg(counts.IntegerField(1))
        .arg(counts.IntegerField(0));
}

} // namespace

std::optional<FeedInformation> ReadFeedInformation(TSQLiteDatabase& db, int feedId) {
    const TSQLiteTable row =
        db.Query("SELECT title, xml_url, description, link, copyright, managingeditor, webmaster, "
                 "items_total, items_read, last_checked, xml_source FROM feeds WHERE feed_id=?",
                 {feedId});
    // An unknown feed id yields nothing at all, not an empty set of rows.
    if (row.RowCount() == 0)
        return std::nullopt;
    const auto text = [&](int column) {
        return DecodeUtf8(row.TextField(column));
    };
    // IntegerField reads a NULL counter as 0, so a feed with no counters shows 0 total, 0 read and
    // 0 unread.
    const int total = row.IntegerField(7);
    const int read = row.IntegerField(8);
    // When the stored text is not a usable timestamp, the date is invalid and the Last checked
    // value is left empty.
    const QDateTime lastChecked = ParseTimestamp(text(9));
    FeedInformation information;
    information.rows = {
        {"LNG_MainForm_FeedInfo_FeedTitle", text(0)},
        {"LNG_MainForm_FeedInfo_FeedURL", text(1)},
        {"LNG_MainForm_FeedInfo_Description", text(2)},
        {"LNG_MainForm_FeedInfo_WebSite", text(3)},
        {"LNG_MainForm_FeedInfo_Copyright", text(4)},
        {"LNG_MainForm_FeedInfo_ManagingEditor", text(5)},
        {"LNG_MainForm_FeedInfo_WebMaster", text(6)},
        {"LNG_MainForm_FeedInfo_MessagesTotal", QString::number(total)},
        {"LNG_MainForm_FeedInfo_MessagesRead", QString::number(read)},
        // Negative after inconsistent counters, and shown so.
        {"LNG_MainForm_FeedInfo_MessagesUnread", QString::number(total - read)},
        {"LNG_MainForm_FeedInfo_LastChecked",
         lastChecked.isValid() ? QLocale().toString(lastChecked, QLocale::ShortFormat) : QString()},
        {"LNG_MainForm_FeedInfo_NextCheck", translate("LNG_MainForm_FeedInfo_NA")},
        {"LNG_MainForm_FeedInfo_SearchIndex", SearchIndexText(db)},
    };
    information.source = text(10);
    // When the decoded document is empty, the N/A text stands in its place.
    if (information.source.isEmpty())
        information.source = translate("LNG_MainForm_FeedInfo_NA");
    return information;
}
