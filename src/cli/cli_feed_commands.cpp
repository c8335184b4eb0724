// Subscribing and listing from the command line.
#include "cli/cli_context.h"
#include "core/text_helpers.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"

namespace {

int ParseId(const QString& text, const char* what) {
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("%1 must be a positive number, not \"%2\"")
                             .arg(QString::fromLatin1(what), text)};
    return id;
}

} // namespace

int RunAddFeed(const CommandLine& line) {
    NewFeed feed;
    QString group;
    bool haveGroup = false;
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        if ((argument == u"--group" || argument == u"--title") && i + 1 < line.arguments.size()) {
            if (argument == u"--group") {
                group = line.arguments[++i];
                haveGroup = true;
            } else {
                feed.title = line.arguments[++i].toStdString();
            }
        } else if (argument.startsWith(u"--") || !feed.xmlUrl.empty()) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        } else {
            feed.xmlUrl = argument.toStdString();
        }
    }
    if (feed.xmlUrl.empty())
        throw UsageError{QStringLiteral("add-feed needs the feed's address")};

    const auto db = OpenPrepared(line.databasePath);
    if (haveGroup) {
        bool numeric = false;
        const int id = group.toInt(&numeric);
        feed.groupId = numeric ? id : GroupIdByTitle(*db, group.toStdString());
        const bool known =
            numeric
                ? id == 0 ||
                      db->Query("SELECT group_id FROM groups WHERE group_id=?", {id}).RowCount() > 0
                : feed.groupId != 0;
        if (!known) {
            Err() << "nimbrel-cli: no group \"" << group << "\"\n";
            return kExitFailure;
        }
    }
    const std::optional<int> feedId = AddFeed(*db, feed);
    if (!feedId) {
        Err() << "nimbrel-cli: already subscribed to " << line.arguments.value(0) << " (feed "
              << *FeedIdByAddress(*db, feed.xmlUrl) << ")\n";
        return kExitFailure;
    }
    Out() << *feedId << '\n';
    return 0;
}

int RunListFeeds(const CommandLine& line) {
    if (!line.arguments.isEmpty())
        throw UsageError{QStringLiteral("list-feeds takes no arguments")};
    const auto db = OpenPrepared(line.databasePath);
    TSQLiteTable feeds =
        db->Query("SELECT feed_id, items_total - items_read, items_total, title FROM feeds "
                  "ORDER BY feed_id");
    for (; !feeds.AtEnd(); feeds.Next())
        Out() << feeds.IntegerField(0) << '\t' << feeds.IntegerField(1) << '\t'
              << feeds.IntegerField(2) << '\t' << DecodeUtf8(feeds.TextField(3)) << '\n';
    return 0;
}

int RunListItems(const CommandLine& line) {
    if (line.arguments.size() != 1)
        throw UsageError{QStringLiteral("list-items needs one feed id")};
    const int feedId = ParseId(line.arguments[0], "FEED_ID");
    const auto db = OpenPrepared(line.databasePath);
    if (db->Query("SELECT feed_id FROM feeds WHERE feed_id=?", {feedId}).RowCount() == 0) {
        Err() << "nimbrel-cli: no feed " << feedId << '\n';
        return kExitFailure;
    }
    TSQLiteTable items = db->Query(
        "SELECT item_id, timestamp, read, title FROM items WHERE feed_id=? ORDER BY item_id",
        {feedId});
    for (; !items.AtEnd(); items.Next())
        Out() << items.IntegerField(0) << '\t' << DecodeUtf8(items.TextField(1)) << '\t'
              << items.IntegerField(2) << '\t' << DecodeUtf8(items.TextField(3)) << '\n';
    return 0;
}
