// OPML and RSS files in and out from the command line.
#include "cli/cli_context.h"
#include "core/language.h"
#include "core/program_files.h"
#include "core/settings.h"
#include "exchange/opml_export.h"
#include "exchange/opml_import.h"
#include "exchange/rss_export.h"
#include "exchange/rss_import.h"
#include "retrieval/feed_document.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"
#include "subscriptions/feed_operations.h"
#include "sync/sync_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

/// Messages of the exchange operations are interface texts.
void LoadTexts(const CommandLine& line) {
    // Uses the same settings source as FindDatabase: --settings FILE or the user's settings. The
    // interface language's library is loaded from ProgramFilesDir of the executable's folder. A
    // missing library throws a std::exception, which RunCommandLine turns into status 1.
    const auto store =
        line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
    const ProgramSettings program = ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly);
    if (!LoadLanguageLibrary(ProgramFilesDir(QCoreApplication::applicationDirPath()),
                             program.interfaceLanguage))
        throw std::runtime_error(kLanguageLibraryMissing);
}

// Only text that converts to an int above zero passes. "0", "-3" or "12x" is a usage error naming
// what.
int PositiveId(const QString& text, const char* what) {
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("%1 must be a positive number, not \"%2\"")
                             .arg(QString::fromLatin1(what), text)};
    return id;
}

QDate Day(const QString& text, const char* what) {
    // Qt::ISODate parsing: text that is not a real calendar day in YYYY-MM-DD form is a usage
    // error.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw UsageError{QStringLiteral("%1 must be a date written YYYY-MM-DD, not \"%2\"")
                             .arg(QString::fromLatin1(what), text)};
    return day;
}

/// The value after an option, or a usage error.
const QString& ValueOf(const QStringList& arguments, qsizetype& i) {
    // Leaves i on the value, so the caller's loop increment moves past both the option and its
    // value.
    if (i + 1 >= arguments.size())
        throw UsageError{QStringLiteral("%1 needs a value").arg(arguments[i])};
    return arguments[++i];
}

int ReportExport(const ExportResult& result, const char* what) {
    // A non-empty error means failure on stderr with status 1. Otherwise, for example, "12 feeds
    // written".
    if (!result.error.isEmpty()) {
        Err() << "nimbrel-cli: " << result.error << '\n';
        return kExitFailure;
    }
    Out() << result.written << ' ' << what << " written\n";
    return 0;
}

bool FeedExists(TSQLiteDatabase& db, int feedId) {
    return db.Query("SELECT feed_id FROM feeds WHERE feed_id=?", {feedId}).RowCount() > 0;
}

} // namespace

int RunImportOpml(const CommandLine& line) {
    QString path;
    QString group;
    bool haveGroup = false;
    bool passwordFromInput = false;
    OpmlImportOptions options;
    // Options may come in any order. When both folder options are given, the last one wins.
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        if (argument == u"--group") {
            group = ValueOf(line.arguments, i);
            haveGroup = true;
        } else if (argument == u"--folders-as-groups") {
            options.foldersAsGroups = true;
        } else if (argument == u"--no-folders-as-groups") {
            options.foldersAsGroups = false;
        } else if (argument == u"--password-stdin") {
            passwordFromInput = true;
        } else if (argument.startsWith(u"--") || !path.isEmpty()) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        } else {
            path = argument;
        }
    }
    if (path.isEmpty())
        throw UsageError{QStringLiteral("import-opml needs the OPML file")};
    // The file is read and parsed before the database is opened, so an unreadable OPML file leaves
    // the database untouched.
    LoadTexts(line);
    const OpmlReadResult read = ReadOpmlFile(path);
    if (!read.document) {
        Err() << "nimbrel-cli: " << path << ": " << read.error << '\n';
        return kExitFailure;
    }
    const auto db = OpenPrepared(line.databasePath);
    if (haveGroup) {
        bool numeric = false;
        // A numeric --group is an id and any other text a title. 0 is accepted as no group,
        // another number must exist in groups, and a title counts only when GroupIdByTitle returns
        // a non-zero id.
        const int id = group.toInt(&numeric);
        options.groupId = numeric ? id : GroupIdByTitle(*db, group.toStdString());
        const bool known =
            numeric
                ? id == 0 ||
                      db->Query("SELECT group_id FROM groups WHERE group_id=?", {id}).RowCount() > 0
                : options.groupId != 0;
        if (!known) {
            Err() << "nimbrel-cli: no group \"" << group << "\"\n";
            return kExitFailure;
        }
    }
    // With an account the server subscribes first; the login waits for the first feed to send.
    std::optional<LoggedInServer> server;
    if (HasSyncAccount(*db)) {
        const std::optional<std::string> password = SyncAccountPassword(*db, passwordFromInput);
        // SyncAccountPassword has already said why, and nothing has been imported yet.
        if (!password)
            return kExitFailure;
        server.emplace(LoadSyncAccount(*db)->account, *password);
    }
    const OpmlImportResult result =
        ImportOpml(*db, read.document->outlines, options, server ? server->Call() : ServerCall{},
                   [](int done, int total) {
                       Err() << "\rimporting " << done << '/' << total;
                       Err().flush();
                       return true;
                   });
    // Ends the progress line with a line break only for a non-empty outline list.
    if (!read.document->outlines.empty())
        Err() << '\n';
    for (const RefusedOutline& refused : result.refused)
        Err() << "nimbrel-cli: left out \"" << QString::fromStdString(refused.title)
              << "\": " << refused.reason << '\n';
    for (const RefusedOutline& refused : result.refusedByServer)
        Err() << "nimbrel-cli: the server did not subscribe to \""
              << QString::fromStdString(refused.title) << "\" ("
              << QString::fromStdString(refused.xmlUrl) << "): " << refused.reason << '\n';
    // For example "3 feeds added, 1 already subscribed, 0 groups created", followed by the refusal
    // and pending parts that are not zero.
    Out() << result.added << " feeds added, " << result.alreadySubscribed << " already subscribed, "
          << result.groupsCreated << " groups created";
    if (!result.refused.empty())
        Out() << ", " << result.refused.size() << " refused (not http or https)";
    if (!result.refusedByServer.empty())
        Out() << ", " << result.refusedByServer.size() << " refused by the server";
    if (result.pendingOnServer > 0)
        Out() << ", " << result.pendingOnServer << " to come with the next sync";
    Out() << '\n';
    // Feeds asked for and not subscribed anywhere: a script must not take that for success.
    return result.refusedByServer.empty() ? 0 : kExitFailure;
}

int RunExportOpml(const CommandLine& line) {
    // Exactly one argument, the file. No options are accepted.
    if (line.arguments.size() != 1)
        throw UsageError{QStringLiteral("export-opml needs one file name")};
    LoadTexts(line);
    // Exporting only reads: a database that cannot be written is exported as is.
    const auto db = OpenForReading(line.databasePath);
    return ReportExport(ExportOpml(*db, line.arguments[0]), "feeds");
}

int RunExportRss(const CommandLine& line) {
    QStringList positional;
    RssExportChoice choice;
    std::optional<QDate> from, to;
    // --from and --to may come before, between or after the two positional arguments.
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        if (argument == u"--from")
            from = Day(ValueOf(line.arguments, i), "--from");
        else if (argument == u"--to")
            to = Day(ValueOf(line.arguments, i), "--to");
        else if (argument.startsWith(u"--"))
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        else
            positional << argument;
    }
    if (positional.size() != 2)
        throw UsageError{QStringLiteral("export-rss needs a feed id and a file name")};
    // A one-sided range is refused. With neither date, the default RssExportChoice is used.
    if (from.has_value() != to.has_value())
        throw UsageError{QStringLiteral("--from and --to go together")};
    // The feed id is checked before texts are loaded or the database is opened.
    const int feedId = PositiveId(positional[0], "FEED_ID");
    if (from) {
        choice.kind = RssExportChoice::Kind::DateRange;
        choice.from = *from;
        choice.to = *to;
    }
    LoadTexts(line);
    const auto db = OpenPrepared(line.databasePath);
    return ReportExport(ExportFeedToRss(*db, feedId, choice, positional[1]), "items");
}

int RunImportRss(const CommandLine& line) {
    QString path;
    std::optional<int> feedId;
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        const QString& argument = line.arguments[i];
        if (argument == u"--feed")
            feedId = PositiveId(ValueOf(line.arguments, i), "FEED_ID");
        else if (argument.startsWith(u"--") || !path.isEmpty())
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
        else
            path = argument;
    }
    if (path.isEmpty())
        throw UsageError{QStringLiteral("import-rss needs the RSS file")};
    LoadTexts(line);
    const auto db = OpenPrepared(line.databasePath);
    // A feed given with --feed must already exist. None is created for it.
    if (feedId && !FeedExists(*db, *feedId)) {
        Err() << "nimbrel-cli: no feed " << *feedId << '\n';
        return kExitFailure;
    }
    bool created = false;
    if (!feedId) {
        // Without a feed, the file becomes a feed of its own, found again by its address on a
        // later import of the same file. Its file: address marks it as imported: the scheduler
        // never queues it, and a check asked for names it instead of failing on it.
        NewFeed feed;
        // The file's absolute path as a file: URL, so relative and absolute paths to the same file
        // find the same feed.
        feed.xmlUrl =
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString().toStdString();
        feedId = FeedIdByAddress(*db, feed.xmlUrl);
        if (!feedId) {
            // The new feed is committed on its own before the import starts.
            TransactionGuard transaction(*db);
            feedId = AddFeed(*db, feed);
            transaction.commit();
            created = true;
        }
    }
    const RssImportResult result = ImportRssFile(*db, *feedId, path);
    // Runs before the error check, so items stored before a failure are still indexed.
    IndexNewItemsBeforeExit(*db);
    if (!result.error.isEmpty()) {
        // Only a feed created by this run is removed on failure. One found by its address, or
        // given with --feed, stays.
        if (created)
            db->Execute("DELETE FROM feeds WHERE feed_id=?", {*feedId});
        Err() << "nimbrel-cli: " << path << ": " << result.error << '\n';
        return kExitFailure;
    }
    // For example "feed 7: 5 new items, 2 already present".
    Out() << "feed " << *feedId << ": " << result.stored << " new items, " << result.duplicates
          << " already present\n";
    return 0;
}
