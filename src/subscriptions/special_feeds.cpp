/*
 * Turns a LiveJournal user name or a Yahoo Groups group name into a feed address, a title and a
 * set of starting settings, and inserts such a feed. SpecialFeedDefaults builds its NewFeed from
 * SpecialFeedAddress and SpecialFeedTitle. AddSpecialFeed then writes it, refusing an address that
 * is already subscribed.
 */
#include "subscriptions/special_feeds.h"

#include "store/sqlite_database.h"

#include <QUrl>

namespace {

/// Characters RFC 3986 lets a path segment hold besides the unreserved ones; left readable.
const QByteArray kSegmentSafe = QByteArrayLiteral("!$&'()*+,;=:@");

} // namespace

std::string SpecialFeedAddress(SpecialService service, const QString& name) {
    // toPercentEncoding keeps letters, digits, '-', '.', '_', '~' and kSegmentSafe as they are,
    // and encodes everything else from UTF-8. For example, "a b/c" becomes "a%20b%2Fc".
    const std::string segment = QUrl::toPercentEncoding(name, kSegmentSafe).toStdString();
    // Any service other than LiveJournal gets the Yahoo Groups form.
    if (service == SpecialService::LiveJournal)
        return std::string("http://") + kLiveJournalHost + "/users/" + segment + "/data/rss";
    return std::string("http://") + kYahooGroupsFeedHost + "/group/" + segment + "/rss";
}

QString SpecialFeedTitle(SpecialService service, const QString& name) {
    return name + (service == SpecialService::LiveJournal ? QStringLiteral(" @ LiveJournal")
                                                          : QStringLiteral(" @ Yahoo! Groups"));
}

NewFeed SpecialFeedDefaults(SpecialService service, const QString& name, int groupId) {
    NewFeed feed;
    feed.groupId = groupId;
    feed.xmlUrl = SpecialFeedAddress(service, name);
    feed.title = SpecialFeedTitle(service, name).toStdString();
    // Starts at the shortest interval, 300 seconds, with newspaper filter 0, where a feed added
    // through the dialog starts at 900 and 1.
    feed.checkEvery = 300;
    feed.newspaperStyle = 0;
    feed.newspaperFilter = 0;
    feed.downloadPage = false;
    feed.useDefaultProxy = true;
    feed.proxyServer.clear();
    feed.proxyPort = 3128;
    feed.playSound = true;
    feed.defaultSound = true;
    feed.soundFile.clear();
    return feed;
}

std::optional<int> AddSpecialFeed(TSQLiteDatabase& db, const NewFeed& feed) {
    // The same duplicate test the dialog uses, with no feed excluded.
    if (FeedAddressTaken(db, feed.xmlUrl))
        return std::nullopt;
    const char* const longAgo = "2005-01-01 12:00:00";
    // Unlike AddFeed, this insert has no keep columns, www_login or ask_before_auto_clear. The
    // three dates take longAgo.
    db.Execute("INSERT INTO feeds (group_id, xml_url, title, lastbuilddate, pubdate, "
               "last_checked, skipdays, skiphours, image_width, image_height, default_proxy, "
               "feed_proxy_server, feed_proxy_port, items_total, items_read, items_pos, "
               "items_sort, items_filter, check_every, feed_newspaper_style, "
               "feed_newspaper_filter, download_page, default_sound, play_sound, sound_file, "
               "column_1_width, column_2_width, column_3_width) VALUES (?, ?, ?, ?, ?, ?, "
               "'NNNNNNN', 'NNNNNNNNNNNNNNNNNNNNNNNN', 0, 0, ?, ?, ?, 0, 0, 0, 1, 0, ?, ?, ?, ?, "
               "?, ?, ?, ?, ?, ?)",
               {feed.groupId, feed.xmlUrl, feed.title, longAgo, longAgo, longAgo,
                feed.useDefaultProxy, feed.proxyServer, feed.proxyPort, feed.checkEvery,
                feed.newspaperStyle, feed.newspaperFilter, feed.downloadPage, feed.defaultSound,
                feed.playSound, feed.soundFile, feed.columnScale.Width(55),
                feed.columnScale.Width(55), feed.columnScale.Width(175)});
    // Taken straight after the insert, before the optional UPDATE, so it is the new row's id.
    const int feedId = static_cast<int>(db.LastInsertId());
    // Choices made on the feed dialog's later pages of the settings path are kept too.
    if (!feed.retention.keepAll || !feed.wwwLogin.empty())
        db.Execute("UPDATE feeds SET keep_all=?, keep_last_days=?, keep_last_messages=?, "
                   "www_login=? WHERE feed_id=?",
                   {feed.retention.keepAll, feed.retention.lastDays, feed.retention.lastMessages,
                    feed.wwwLogin, feedId});
    return feedId;
}
