// Subscribing and listing from the command line.
#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/feed_address.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/http_fetch.h"
#include "retrieval/retrieval_settings.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_discovery.h"
#include "subscriptions/feed_operations.h"
#include "subscriptions/group_operations.h"

#include <atomic>
#include <iostream>
#include <string>

namespace {

// Accepts only a whole number above zero. For example, "12" gives 12, while "0", "-3" or "abc"
// throw a UsageError that names the argument by `what` and quotes the text as typed.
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
    // Text that parses as a number is always taken as an id, never as a title, so a group whose
    // title is all digits can only be named by its id. For example, "0" returns 0 without any
    // query, "5" returns 5 only when that row exists, and "News" goes to GroupIdByTitle.
    bool numeric = false;
    const int id = group.toInt(&numeric);
    if (numeric) {
        if (id == 0 ||
            db.Query("SELECT group_id FROM groups WHERE group_id=?", {id}).RowCount() > 0)
            return id;
        return std::nullopt;
    }
    // A 0 from the title lookup is read as "no such group", so a title can never resolve to the
    // all-feeds value.
    const int byTitle = GroupIdByTitle(db, group.toStdString());
    return byTitle == 0 ? std::nullopt : std::optional<int>(byTitle);
}

/// The address under the rule every way of subscribing follows; a refused one is a failure
/// of the command, said in one line.
std::optional<std::string> AcceptedAddress(const QString& typed) {
    // Bare host names pass the check here. The value returned is the checked address, which may
    // differ from what was typed. A refusal is printed here, so callers only need to return
    // failure.
    const FeedAddress checked = CheckFeedAddress(typed, BareHosts::Allowed);
    if (checked.Accepted())
        return checked.address;
    Err() << "nimbrel-cli: " << FeedAddressRefusal(typed, checked) << '\n';
    return std::nullopt;
}

/// The first line of standard input, without its line end.
std::string PasswordFromStandardInput() {
    // Reading stops at the first '\n'. A trailing '\r' left by a CRLF line end is dropped. Empty
    // or closed input gives an empty string, which edit-feed treats as no password.
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

/// Fetches through the program's proxy, as a check of a new feed would.
DocumentFetcher ProgramFetcher(const CommandLine& line) {
    // Settings are read once, read-only, from the file given on the command line or else the
    // user's own. The lambda captures them by value, so every fetch it makes uses that one
    // snapshot.
    const auto store =
        line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
    const RetrievalSettings settings =
        RetrievalSettingsFrom(ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly));
    return [settings](const std::string& url) {
        FetchRequest request;
        request.url = url;
        // The proxy host and port come from the program's proxy settings.
        const ProxyChoice proxy = ChooseProxy(1, {}, 0, settings.useProgramProxy,
                                              settings.proxyHost.toStdString(), settings.proxyPort);
        request.proxyHost = proxy.host;
        request.proxyPort = proxy.port;
        request.stallTimeout = settings.stallTimeout;
        // The stall timeout follows the settings, while the whole fetch is capped at a fixed 60
        // seconds.
        request.totalTimeout = std::chrono::seconds(60);
        // A flag that nothing ever sets is passed as the fetch's cancel flag.
        const std::atomic<bool> never{false};
        return FetchDocument(request, never);
    };
}

/// The address to subscribe to for a typed one, or nothing (with the reason on stderr) when
/// the typed address answers with neither a feed nor feed links.
std::optional<std::string> DiscoveredAddress(const CommandLine& line, const std::string& typed) {
    // Each discovery result is handled in its own way. A feed is used at its found address, and
    // that address is reported when it differs from what was typed. A page of links gives its
    // first link, and every other link is listed. "No feed" fails the command. A failed fetch
    // falls through to subscribe to the typed address.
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

// The arguments are one address plus optional "--group X", "--title X" and "--no-discover", in any
// order. For example, "add-feed example.org --group News" gives typed "example.org" and group
// "News". An option with no value after it falls through to the "--" branch and is reported as
// unexpected, as is a second address.
int RunAddFeed(const CommandLine& line) {
    NewFeed feed;
    QString group;
    QString typed;
    bool haveAddress = false;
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
        } else if (argument.startsWith(u"--") || haveAddress) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        } else {
            typed = argument;
            haveAddress = true;
        }
    }
    if (!haveAddress)
        throw UsageError{QStringLiteral("add-feed needs the feed's address")};
    // The address is checked before the database is opened, so a refused address touches nothing.
    const std::optional<std::string> accepted = AcceptedAddress(typed);
    if (!accepted)
        return kExitFailure;
    feed.xmlUrl = *accepted;

    const auto db = OpenPrepared(line.databasePath);
    // The group is resolved before discovery, so an unknown group fails before any network fetch.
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
    } else {
        // Without discovery, the address still goes through AddressesToTry, so it is stored in the
        // same form a failed discovery would give.
        feed.xmlUrl = AddressesToTry(feed.xmlUrl).front();
    }
    std::optional<int> feedId;
    try {
        // A store failure comes back as an exception, and StoreFailureReason turns it into one
        // line for the user.
        feedId = AddFeed(*db, feed);
    } catch (const std::exception& failure) {
        Err() << "nimbrel-cli: could not subscribe to " << QString::fromStdString(feed.xmlUrl)
              << ": " << QString::fromStdString(StoreFailureReason(failure)) << '\n';
        return kExitFailure;
    }
    // An empty id from AddFeed means the address is already subscribed. That counts as a failure
    // of the command, and the existing feed's id is printed with it.
    if (!feedId) {
        Err() << "nimbrel-cli: already subscribed to " << QString::fromStdString(feed.xmlUrl)
              << " (feed " << *FeedIdByAddress(*db, feed.xmlUrl) << ")\n";
        return kExitFailure;
    }
    // Only the new feed id is written to standard output; everything else goes to stderr.
    Out() << *feedId << '\n';
    return 0;
}

namespace {

/// What edit-feed is asked to change.
struct FeedEdit {
    // Each optional that stays empty leaves that setting of the feed as it is.
    std::optional<QString> title, url, group, login;
    std::optional<int> interval;
    bool passwordFromInput = false;
    bool noLogin = false;
};

// Parsing starts at index 1 because index 0 is the feed id, which RunEditFeed parses. The two
// flags take no value. Every other option consumes the next argument as its value. A word left at
// the end, or one that is not a known option, is an error. When an option is repeated, its last
// value wins.
FeedEdit ParseFeedEdit(const QStringList& arguments) {
    FeedEdit edit;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == u"--password-stdin") {
            edit.passwordFromInput = true;
            continue;
        }
        if (option == u"--no-login") {
            edit.noLogin = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(option)};
        const QString& value = arguments[++i];
        if (option == u"--title") {
            edit.title = value;
        } else if (option == u"--url") {
            edit.url = value;
        } else if (option == u"--group") {
            edit.group = value;
        } else if (option == u"--login") {
            // The login is stored trimmed, and a blank one is refused rather than taken as "no
            // login".
            if (value.trimmed().isEmpty())
                throw UsageError{QStringLiteral("--login needs a user name")};
            edit.login = value.trimmed();
        } else if (option == u"--interval") {
            bool ok = false;
            edit.interval = value.toInt(&ok);
            // Only the values listed in kCheckIntervals are accepted, and the error message lists
            // all of them.
            if (!ok || std::find(kCheckIntervals.begin(), kCheckIntervals.end(), *edit.interval) ==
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
    // Giving up the login and setting one in the same command would contradict each other, so that
    // mix is refused.
    if (edit.noLogin && (edit.login || edit.passwordFromInput))
        throw UsageError{QStringLiteral("--no-login goes alone, without --login or "
                                        "--password-stdin")};
    return edit;
}

/// Keeps or removes the password of the feed's login in the desktop's password store, the
/// one the feed dialog and the checks use. False, with the reason said, when the store fails.
bool StorePassword(const QString& key, const std::optional<std::string>& password) {
    const std::unique_ptr<SecretStore> secrets = MakeDesktopSecretStore();
    // A password writes it under the key, and nothing removes whatever the key holds.
    const SecretResult kept = password ? secrets->Write(key, *password) : secrets->Remove(key);
    if (kept.ok)
        return true;
    Err() << (password ? "nimbrel-cli: the password was not kept: "
                       : "nimbrel-cli: the password could not be removed: ")
          << kept.error << '\n';
    return false;
}

} // namespace

// The edits are applied to an in-memory copy first. All checks run before anything is stored: the
// feed exists, the address is accepted, the group exists, a login is present for a password, and
// the address is free. Then the password is stored, the feed row updated, and any old password
// removed.
int RunEditFeed(const CommandLine& line) {
    if (line.arguments.isEmpty())
        throw UsageError{QStringLiteral("edit-feed needs a feed id")};
    const int feedId = ParseId(line.arguments[0], "FEED_ID");
    const FeedEdit edit = ParseFeedEdit(line.arguments);

    const auto db = OpenPrepared(line.databasePath);
    std::optional<FeedSettings> feed = ReadFeedSettings(*db, feedId);
    if (!feed) {
        Err() << "nimbrel-cli: no feed " << feedId << '\n';
        return kExitFailure;
    }
    // The old password's key depends on the old address and login, and the edit may change both,
    // so they are kept here.
    const FeedSettings before = *feed;
    if (edit.title)
        feed->title = edit.title->toStdString();
    if (edit.url) {
        const std::optional<std::string> accepted = AcceptedAddress(*edit.url);
        if (!accepted)
            return kExitFailure;
        // No discovery here: a bare host name is the site's https address.
        feed->xmlUrl = AddressesToTry(*accepted).front();
    }
    if (edit.interval)
        feed->checkEvery = *edit.interval;
    if (edit.group) {
        const std::optional<int> groupId = ResolveGroup(*db, *edit.group);
        if (!groupId) {
            Err() << "nimbrel-cli: no group \"" << *edit.group << "\"\n";
            return kExitFailure;
        }
        feed->groupId = *groupId;
    }
    // ParseFeedEdit never lets --login and --no-login through together, so the order of these two
    // steps does not matter.
    if (edit.login)
        feed->wwwLogin = edit.login->toStdString();
    if (edit.noLogin)
        feed->wwwLogin.clear();
    // A password needs a login, either one already stored or one given in this same command.
    if (edit.passwordFromInput && feed->wwwLogin.empty()) {
        Err() << "nimbrel-cli: feed " << feedId
              << " has no login; give the user name with --login USER\n";
        return kExitFailure;
    }
    // The clash check runs before standard input is read, so no password is read or stored for an
    // edit that would be refused. The feed's own id is passed so that keeping its address is not a
    // clash.
    if (FeedAddressTaken(*db, feed->xmlUrl, feedId)) {
        Err() << "nimbrel-cli: another feed already has the address "
              << QString::fromStdString(feed->xmlUrl) << '\n';
        return kExitFailure;
    }
    // The password first: when the store cannot keep it, the feed stays as it was.
    if (edit.passwordFromInput) {
        const std::string password = PasswordFromStandardInput();
        if (password.empty()) {
            Err() << "nimbrel-cli: no password on standard input\n";
            return kExitFailure;
        }
        // The key is built from the edited address and login, so the password is kept for the feed
        // as it will be saved.
        const QString key = FeedLoginKey(feed->xmlUrl, feed->wwwLogin);
        if (key.isEmpty()) {
            Err() << "nimbrel-cli: the feed's address has no host to keep a password for\n";
            return kExitFailure;
        }
        if (!StorePassword(key, password))
            return kExitFailure;
    }
    // A false from UpdateFeed is reported as the same address clash checked above.
    if (!UpdateFeed(*db, feedId, *feed)) {
        Err() << "nimbrel-cli: another feed already has the address "
              << QString::fromStdString(feed->xmlUrl) << '\n';
        return kExitFailure;
    }
    // A login given up leaves no password behind; the feed is saved either way.
    if (edit.noLogin && !before.wwwLogin.empty()) {
        // An empty key means nothing could have been stored for it, so there is nothing to remove.
        const QString key = FeedLoginKey(before.xmlUrl, before.wwwLogin);
        if (!key.isEmpty() && !StorePassword(key, std::nullopt))
            return kExitFailure;
    }
    return 0;
}

int RunDeleteFeed(const CommandLine& line) {
    // Exactly one id is allowed. The existence check turns an unknown id into a failure with a
    // message.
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
    // Listing only reads, so it opens the database for reading rather than through OpenPrepared.
    const auto db = OpenForReading(line.databasePath);
    RowPrinter rows({"group_id", "feeds", "group_title"}, line.json);
    for (const GroupListing& group : ListGroups(*db))
        rows.Row({group.groupId, group.feeds, DecodeUtf8(group.title)});
    // Finish is called once, after the last row.
    rows.Finish();
    return 0;
}

int RunAddGroup(const CommandLine& line) {
    // The arguments are one title plus an optional "--description TEXT". An option without its
    // value, or a second title, is reported as unexpected.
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
    // An empty result means the title is taken or reserved; the message says both, since the code
    // does not tell them apart.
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
    // Unread counts are worked out in SQL as items_total minus items_read. For example, a feed
    // with 40 items and 35 read shows 5.
    TSQLiteTable feeds =
        db->Query("SELECT feed_id, items_total - items_read, items_total, title, xml_url FROM "
                  "feeds ORDER BY feed_id");
    if (line.json) {
        // Scripts get the stored title, empty until the first check names the feed.
        RowPrinter rows({"feed_id", "unread", "items_total", "title", "xml_url"}, true);
        for (; !feeds.AtEnd(); feeds.Next())
            rows.Row({feeds.IntegerField(0), feeds.IntegerField(1), feeds.IntegerField(2),
                      DecodeUtf8(feeds.TextField(3)), DecodeUtf8(feeds.TextField(4))});
        rows.Finish();
        return 0;
    }
    // A feed no check has named yet shows its address, as the window does.
    RowPrinter rows({"feed_id", "unread", "items_total", "title"}, false);
    for (; !feeds.AtEnd(); feeds.Next()) {
        const QString title = DecodeUtf8(feeds.TextField(3));
        rows.Row({feeds.IntegerField(0), feeds.IntegerField(1), feeds.IntegerField(2),
                  title.isEmpty() ? DecodeUtf8(feeds.TextField(4)) : title});
    }
    return 0;
}

int RunListItems(const CommandLine& line) {
    if (line.arguments.size() != 1)
        throw UsageError{QStringLiteral("list-items needs one feed id")};
    const int feedId = ParseId(line.arguments[0], "FEED_ID");
    const auto db = OpenForReading(line.databasePath);
    // The existence check makes an unknown feed a failure rather than an empty listing.
    if (db->Query("SELECT feed_id FROM feeds WHERE feed_id=?", {feedId}).RowCount() == 0) {
        Err() << "nimbrel-cli: no feed " << feedId << '\n';
        return kExitFailure;
    }
    // Items are listed by ascending item id, and the timestamp is printed as its stored text.
    TSQLiteTable items = db->Query(
        "SELECT item_id, timestamp, read, title FROM items WHERE feed_id=? ORDER BY item_id",
        {feedId});
    RowPrinter rows({"item_id", "timestamp", "read", "title"}, line.json);
    for (; !items.AtEnd(); items.Next())
        rows.Row({items.IntegerField(0), DecodeUtf8(items.TextField(1)), items.IntegerField(2),
                  DecodeUtf8(items.TextField(3))});
    rows.Finish();
    return 0;
}
