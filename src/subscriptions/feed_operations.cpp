/*
 * Reads and writes subscription rows in the feeds table, and maps check intervals between seconds
 * and list positions. The add and update paths first test whether the address is already used.
 * AddFeed refuses any row with that address. UpdateFeed refuses only a row held by a feed other
 * than the one being edited. ReadFeedSettings and UpdateFeed cover the same dialog columns, and on
 * read the keep settings come from ReadRetention. DeleteFeed clears a feed's items and its row in
 * one transaction.
 */
#include "subscriptions/feed_operations.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "store/sqlite_database.h"

// A linear search of the 15 intervals. For example, 3600 gives 4. A value no entry has, such as
// 1000, gives 0, which is the 300-second entry and not the default 900.
int CheckIntervalIndex(int seconds) {
    for (std::size_t i = 0; i < kCheckIntervals.size(); ++i)
        if (kCheckIntervals[i] == seconds)
            return static_cast<int>(i);
    return 0;
}

// The inverse of CheckIntervalIndex for valid positions: 2 gives 900. A negative index, as an
// empty combo box reports, or an index of 15 and above gives kDefaultCheckEvery.
int CheckIntervalSeconds(int index) {
    if (index < 0 || index >= static_cast<int>(kCheckIntervals.size()))
        return kDefaultCheckEvery;
    return kCheckIntervals[static_cast<std::size_t>(index)];
}

// The second bound value excludes the edited feed's own row, so saving a feed with its unchanged
// address is not refused.
bool FeedAddressTaken(TSQLiteDatabase& db, const std::string& xmlUrl, int editedFeedId) {
    return db.Query("SELECT feed_id FROM feeds WHERE xml_url=? AND feed_id<>?",
                    {xmlUrl, editedFeedId})
               .RowCount() > 0;
}

std::optional<int> FeedIdByAddress(TSQLiteDatabase& db, const std::string& xmlUrl) {
    const TSQLiteTable row = db.Query("SELECT feed_id FROM feeds WHERE xml_url=?", {xmlUrl});
    if (row.RowCount() == 0)
        return std::nullopt;
    return row.IntegerField(0);
}

int GroupIdByTitle(TSQLiteDatabase& db, const std::string& title) {
    const TSQLiteTable row = db.Query("SELECT group_id FROM groups WHERE group_title=?", {title});
    return row.RowCount() == 0 ? 0 : row.IntegerField(0);
}

QString GroupTitleById(TSQLiteDatabase& db, int groupId) {
    if (groupId == 0)
        return translate("LNG_ALL_FEEDS_GROUP");
    const TSQLiteTable row = db.Query("SELECT group_title FROM groups WHERE group_id=?", {groupId});
    return row.RowCount() == 0 ? QString() : DecodeUtf8(row.TextField(0));
}

std::optional<int> AddFeed(TSQLiteDatabase& db, const NewFeed& feed) {
    // Any existing row with this address refuses the insert; unlike UpdateFeed, there is no feed
    // to exclude.
    if (FeedIdByAddress(db, feed.xmlUrl))
        return std::nullopt;
    // The same text is bound to lastbuilddate, pubdate and last_checked.
    const char* const longAgo = "2005-01-01 12:00:00";
    // Placeholders and bound values pair up in order. The first 16 take the 13 settings and the
    // three dates, then come the three column widths, the three keep values and the login. The
    // other columns take literals written in the statement. An empty login is stored as NULL
    // rather than as empty text.
    db.Execute(
        "INSERT INTO feeds (group_id, xml_url, title, default_proxy, feed_proxy_server, "
        "feed_proxy_port, check_every, feed_newspaper_style, feed_newspaper_filter, "
        "download_page, default_sound, play_sound, sound_file, lastbuilddate, pubdate, "
        "last_checked, skipdays, skiphours, image_width, image_height, items_total, items_read, "
        "items_pos, items_sort, items_filter, column_1_width, column_2_width, column_3_width, "
        "keep_all, keep_last_days, keep_last_messages, ask_before_auto_clear, www_login) VALUES "
        "(?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'NNNNNNN', 'NNNNNNNNNNNNNNNNNNNNNNNN', 0, 0, 0, "
        "0, 0, 1, 6, ?, ?, ?, ?, ?, ?, 0, ?)",
        {feed.groupId,
         feed.xmlUrl,
         feed.title,
         feed.useDefaultProxy,
         feed.proxyServer,
         feed.proxyPort,
         feed.checkEvery,
         feed.newspaperStyle,
         feed.newspaperFilter,
         feed.downloadPage,
         feed.defaultSound,
         feed.playSound,
         feed.soundFile,
         longAgo,
         longAgo,
         longAgo,
         feed.columnScale.Width(55),
         feed.columnScale.Width(55),
         feed.columnScale.Width(175),
         feed.retention.keepAll,
         feed.retention.lastDays,
         feed.retention.lastMessages,
         feed.wwwLogin.empty() ? SqlValue() : SqlValue(feed.wwwLogin)});
    return static_cast<int>(db.LastInsertId());
}

std::optional<FeedSettings> ReadFeedSettings(TSQLiteDatabase& db, int feedId) {
    const TSQLiteTable row = db.Query(
        "SELECT xml_url, title, feed_newspaper_style, feed_newspaper_filter, check_every, "
        "group_id, download_page, default_proxy, feed_proxy_server, feed_proxy_port, play_sound, "
        "default_sound, sound_file, www_login FROM feeds WHERE feed_id=?",
        {feedId});
    if (row.RowCount() == 0)
        return std::nullopt;
    FeedSettings feed;
    feed.xmlUrl = row.TextField(0);
    feed.title = row.TextField(1);
    feed.newspaperStyle = row.IntegerField(2);
    feed.newspaperFilter = row.IntegerField(3);
    feed.checkEvery = row.IntegerField(4);
    feed.groupId = row.IntegerField(5);
    // Flags are on only when stored as exactly 1.
    feed.downloadPage = row.IntegerField(6) == 1;
    feed.useDefaultProxy = row.IntegerField(7) == 1;
    feed.proxyServer = row.TextField(8);
    feed.proxyPort = row.IntegerField(9);
    feed.playSound = row.IntegerField(10) == 1;
    feed.defaultSound = row.IntegerField(11) == 1;
    feed.soundFile = row.TextField(12);
    feed.wwwLogin = row.TextField(13);
    // The keep settings come from ReadRetention, with its own lookup by feed id, rather than from
    // this row.
    feed.retention = ReadRetention(db, feedId);
    return feed;
}

bool UpdateFeed(TSQLiteDatabase& db, int feedId, const FeedSettings& feed) {
    // The address test runs before the write, so a refused update leaves the row as it was.
    if (FeedAddressTaken(db, feed.xmlUrl, feedId))
        return false;
    // Only the dialog columns and the three keep columns are set. The login is written as given,
    // empty text included.
    db.Execute("UPDATE feeds SET group_id=?, xml_url=?, title=?, feed_newspaper_style=?, "
               "feed_newspaper_filter=?, check_every=?, download_page=?, default_proxy=?, "
               "feed_proxy_server=?, feed_proxy_port=?, play_sound=?, default_sound=?, "
               "sound_file=?, keep_all=?, keep_last_days=?, keep_last_messages=?, www_login=? "
               "WHERE feed_id=?",
               {feed.groupId, feed.xmlUrl, feed.title, feed.newspaperStyle, feed.newspaperFilter,
                feed.checkEvery, feed.downloadPage, feed.useDefaultProxy, feed.proxyServer,
                feed.proxyPort, feed.playSound, feed.defaultSound, feed.soundFile,
                feed.retention.keepAll, feed.retention.lastDays, feed.retention.lastMessages,
                feed.wwwLogin, feedId});
    return true;
}

void DeleteFeed(TSQLiteDatabase& db, int feedId) {
    // The guard groups the deletes so that they commit together at commit().
    TransactionGuard transaction(db);
    db.Execute("DELETE FROM items WHERE feed_id=?", {feedId});
    db.Execute("DELETE FROM feeds WHERE feed_id=?", {feedId});
    // removeditems is cleared only when the database has that table.
    if (db.HasTable("removeditems"))
        db.Execute("DELETE FROM removeditems WHERE feed_id=?", {feedId});
    transaction.commit();
}
