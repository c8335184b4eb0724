#include "subscriptions/feed_operations.h"

#include "core/language.h"
#include "core/text_helpers.h"
#include "store/sqlite_database.h"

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
    if (FeedIdByAddress(db, feed.xmlUrl))
        return std::nullopt;
    const char* const longAgo = "2005-01-01 12:00:00";
    db.Execute(
        "INSERT INTO feeds (group_id, xml_url, title, default_proxy, feed_proxy_server, "
        "feed_proxy_port, check_every, feed_newspaper_style, feed_newspaper_filter, "
        "download_page, default_sound, play_sound, sound_file, lastbuilddate, pubdate, "
        "last_checked, skipdays, skiphours, image_width, image_height, items_total, items_read, "
        "items_pos, items_sort, items_filter, column_1_width, column_2_width, column_3_width, "
        "keep_all, keep_last_days, keep_last_messages, ask_before_auto_clear) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'NNNNNNN', 'NNNNNNNNNNNNNNNNNNNNNNNN', 0, 0, 0, "
        "0, 0, 1, 6, ?, ?, ?, 1, 0, 0, 0)",
        {feed.groupId, feed.xmlUrl, feed.title, feed.useDefaultProxy, feed.proxyServer,
         feed.proxyPort, feed.checkEvery, feed.newspaperStyle, feed.newspaperFilter,
         feed.downloadPage, feed.defaultSound, feed.playSound, feed.soundFile, longAgo, longAgo,
         longAgo, feed.columnScale.Width(55), feed.columnScale.Width(55),
         feed.columnScale.Width(175)});
    return static_cast<int>(db.LastInsertId());
}
