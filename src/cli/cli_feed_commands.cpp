// Subscribing and listing from the command line.
#include "cli/cli_context.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_settings.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_discovery.h"
#include "subscriptions/feed_operations.h"
#include "subscriptions/group_operations.h"

#include <atomic>

namespace {

int ParseId(const QString& text, const char* what) {
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("%1 must be a positive number, not \"%2\"")
                             .arg(QString::fromLatin1(what), text)};
    return id;
}

/// A group named by title or id; nothing when there is no such group. 0 is all feeds.
std::optional<int> ResolveGroup(TSQLiteDatabase& db, const QString& group) {
    bool numeric = false;
    const int id = group.toInt(&numeric);
    if (numeric) {
        if (id == 0 ||
            db.Query("SELECT group_id FROM groups WHERE group_id=?", {id}).RowCount() > 0)
            return id;
        return std::nullopt;
    }
    const int byTitle = GroupIdByTitle(db, group.toStdString());
    return byTitle == 0 ? std::nullopt : std::optional<int>(byTitle);
}

/// Fetches through the program's proxy, as a check of a new feed would.
DocumentFetcher ProgramFetcher(const CommandLine& line) {
    const auto store =
        line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
    const RetrievalSettings settings =
        RetrievalSettingsFrom(ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly));
    return [settings](const std::string& url) {
        FetchRequest request;
        request.url = url;
        const ProxyChoice proxy = ChooseProxy(1, {}, 0, settings.useProgramProxy,
                                              settings.proxyHost.toStdString(), settings.proxyPort);
        request.proxyHost = proxy.host;
        request.proxyPort = proxy.port;
        request.stallTimeout = settings.stallTimeout;
        request.totalTimeout = std::chrono::seconds(60);
        const std::atomic<bool> never{false};
        return FetchDocument(request, never);
    };
}

/// The address to subscribe to for a typed one, or nothing (with the reason on stderr) when
/// the typed address answers with neither a feed nor feed links.
std::optional<std::string> DiscoveredAddress(const CommandLine& line, const std::string& typed) {
    const Discovery found = DiscoverFeed(typed, ProgramFetcher(line));
    switch (found.kind) {
    case Discovery::Kind::Feed:
        if (found.address != typed)
            Err() << "nimbrel-cli: using " << QString::fromStdString(found.address) << '\n';
        return found.address;
    case Discovery::Kind::Links:
        Err() << "nimbrel-cli: " << QString::fromStdString(found.address)
              << " is a web page naming " << found.links.size()
              << " feed(s); subscribing to the first: "
              << QString::fromStdString(found.links.front().url) << '\n';
        for (std::size_t i = 1; i < found.links.size(); ++i)
            Err() << "  also: " << QString::fromStdString(found.links[i].url) << '\n';
        return found.links.front().url;
    case Discovery::Kind::NoFeed:
        Err() << "nimbrel-cli: " << QString::fromStdString(found.address)
              << " is neither a feed nor a page naming one (--no-discover subscribes to it "
                 "anyway)\n";
        return std::nullopt;
    case Discovery::Kind::Failed:
        break;
    }
    // A feed that is down today may answer tomorrow: subscribe to what was typed.
    const std::string address = AddressesToTry(typed).front();
    Err() << "nimbrel-cli: could not fetch " << QString::fromStdString(address) << " ("
          << QString::fromStdString(found.error) << "); subscribing to it as given\n";
    return address;
}

} // namespace

int RunAddFeed(const CommandLine& line) {
    NewFeed feed;
    QString group;
    bool haveGroup = false;
    bool discover = true;
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        if ((argument == u"--group" || argument == u"--title") && i + 1 < line.arguments.size()) {
            if (argument == u"--group") {
                group = line.arguments[++i];
                haveGroup = true;
            } else {
                feed.title = line.arguments[++i].toStdString();
            }
        } else if (argument == u"--no-discover") {
            discover = false;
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
        const std::optional<int> groupId = ResolveGroup(*db, group);
        if (!groupId) {
            Err() << "nimbrel-cli: no group \"" << group << "\"\n";
            return kExitFailure;
        }
        feed.groupId = *groupId;
    }
    if (discover) {
        const std::optional<std::string> address = DiscoveredAddress(line, feed.xmlUrl);
        if (!address)
            return kExitFailure;
        feed.xmlUrl = *address;
    }
    const std::optional<int> feedId = AddFeed(*db, feed);
    if (!feedId) {
        Err() << "nimbrel-cli: already subscribed to " << QString::fromStdString(feed.xmlUrl)
              << " (feed " << *FeedIdByAddress(*db, feed.xmlUrl) << ")\n";
        return kExitFailure;
    }
    Out() << *feedId << '\n';
    return 0;
}

int RunEditFeed(const CommandLine& line) {
    if (line.arguments.isEmpty())
        throw UsageError{QStringLiteral("edit-feed needs a feed id")};
    const int feedId = ParseId(line.arguments[0], "FEED_ID");
    std::optional<QString> title, url, group;
    std::optional<int> interval;
    for (qsizetype i = 1; i < line.arguments.size(); ++i) {
        const QString& option = line.arguments[i];
        if (i + 1 >= line.arguments.size())
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(option)};
        const QString& value = line.arguments[++i];
        if (option == u"--title") {
            title = value;
        } else if (option == u"--url") {
            url = value;
        } else if (option == u"--group") {
            group = value;
        } else if (option == u"--interval") {
            bool ok = false;
            interval = value.toInt(&ok);
            if (!ok || std::find(kCheckIntervals.begin(), kCheckIntervals.end(), *interval) ==
                           kCheckIntervals.end()) {
                QStringList allowed;
                for (const int seconds : kCheckIntervals)
                    allowed << QString::number(seconds);
                throw UsageError{QStringLiteral("--interval must be one of %1 seconds")
                                     .arg(allowed.join(QStringLiteral(", ")))};
            }
        } else {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(option)};
        }
    }

    const auto db = OpenPrepared(line.databasePath);
    std::optional<FeedSettings> feed = ReadFeedSettings(*db, feedId);
    if (!feed) {
        Err() << "nimbrel-cli: no feed " << feedId << '\n';
        return kExitFailure;
    }
    if (title)
        feed->title = title->toStdString();
    if (url)
        feed->xmlUrl = url->toStdString();
    if (interval)
        feed->checkEvery = *interval;
    if (group) {
        const std::optional<int> groupId = ResolveGroup(*db, *group);
        if (!groupId) {
            Err() << "nimbrel-cli: no group \"" << *group << "\"\n";
            return kExitFailure;
        }
        feed->groupId = *groupId;
    }
    if (!UpdateFeed(*db, feedId, *feed)) {
        Err() << "nimbrel-cli: another feed already has the address "
              << QString::fromStdString(feed->xmlUrl) << '\n';
        return kExitFailure;
    }
    return 0;
}

int RunDeleteFeed(const CommandLine& line) {
    if (line.arguments.size() != 1)
        throw UsageError{QStringLiteral("delete-feed needs one feed id")};
    const int feedId = ParseId(line.arguments[0], "FEED_ID");
    const auto db = OpenPrepared(line.databasePath);
    if (!ReadFeedSettings(*db, feedId)) {
        Err() << "nimbrel-cli: no feed " << feedId << '\n';
        return kExitFailure;
    }
    DeleteFeed(*db, feedId);
    return 0;
}

int RunListGroups(const CommandLine& line) {
    if (!line.arguments.isEmpty())
        throw UsageError{QStringLiteral("list-groups takes no arguments")};
    const auto db = OpenPrepared(line.databasePath);
    for (const GroupListing& group : ListGroups(*db))
        Out() << group.groupId << '\t' << group.feeds << '\t' << DecodeUtf8(group.title) << '\n';
    return 0;
}

int RunAddGroup(const CommandLine& line) {
    GroupFields group;
    bool haveTitle = false;
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        if (argument == u"--description" && i + 1 < line.arguments.size()) {
            group.description = line.arguments[++i].toStdString();
        } else if (argument.startsWith(u"--") || haveTitle) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        } else {
            group.title = argument.toStdString();
            haveTitle = true;
        }
    }
    if (!haveTitle)
        throw UsageError{QStringLiteral("add-group needs the group's title")};
    const auto db = OpenPrepared(line.databasePath);
    const std::optional<int> groupId = CreateGroup(*db, group);
    if (!groupId) {
        Err() << "nimbrel-cli: the group title \"" << QString::fromStdString(group.title)
              << "\" is taken or reserved\n";
        return kExitFailure;
    }
    Out() << *groupId << '\n';
    return 0;
}

int RunListFeeds(const CommandLine& line) {
    if (!line.arguments.isEmpty())
        throw UsageError{QStringLiteral("list-feeds takes no arguments")};
    const auto db = OpenForReading(line.databasePath);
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
    const auto db = OpenForReading(line.databasePath);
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
