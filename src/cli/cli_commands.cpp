#include "cli/cli_commands.h"

#include "cli/cli_context.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

namespace {

const char* const kUsage =
    "Usage: nimbrel-cli [--settings FILE] [--db FILE] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  init                       create or upgrade the database, then list its tables\n"
    "  add-feed URL [--group G] [--title T] [--no-discover]\n"
    "                             subscribe to a feed (G: group title or id); a web page's\n"
    "                             first feed link is taken unless --no-discover is given\n"
    "  edit-feed FEED_ID [--title T] [--url U] [--group G] [--interval SECONDS]\n"
    "                             change a feed's settings\n"
    "  delete-feed FEED_ID        remove a feed and its items\n"
    "  list-groups                id, number of feeds and title of every group\n"
    "  add-group TITLE [--description D]\n"
    "                             create a group; prints its id\n"
    "  list-feeds                 id, unread, total and title of every feed\n"
    "  list-items FEED_ID         id, timestamp, read flag and title of the feed's items\n"
    "  check [FEED_ID ...] [--timeout SECONDS]\n"
    "                             check the given feeds, or those due; wait until done\n"
    "  check-all [--timeout SECONDS]\n"
    "                             check every feed; wait until done\n"
    "  search TEXT [--regexp] [--ignore-case] [--greedy] [--scope title,description,author]\n"
    "              [--feeds ID,ID...]\n"
    "                             item id, feed id, timestamp and title of every item found\n"
    "  list-links                 id, check state, title and address of every saved link\n"
    "  import-opml FILE [--group G] [--folders-as-groups|--no-folders-as-groups]\n"
    "                             subscribe to every feed the OPML file lists; feeds in\n"
    "                             folders go to groups named after them unless told not to\n"
    "  export-opml FILE           write every feed to an OPML file\n"
    "  export-rss FEED_ID FILE [--from YYYY-MM-DD --to YYYY-MM-DD]\n"
    "                             write the feed's items (of those days) to an RSS file\n"
    "  import-rss FILE [--feed FEED_ID]\n"
    "                             store the items of an RSS, RDF or Atom file in the feed,\n"
    "                             or in a feed of its own\n"
    "  list-folders               id, unread, total and title of every folder\n"
    "  list-folder-items FOLDER_ID\n"
    "                             id, timestamp, read flag and title of the folder's copies\n"
    "  add-folder TITLE [--description D] [--rule KEYWORD [--scope title,author,description]\n"
    "             [--regexp] [--ignore-case] [--greedy]]...\n"
    "                             make a folder that files new items matching its rules\n"
    "  list-bins                  id, total and title of every news bin\n"
    "  list-bin-items BIN_ID      id, timestamp, read flag and title of the bin's copies\n";

std::optional<CommandLine> Parse(const QStringList& arguments, QString& error) {
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto takeValue = [&](QString& target) {
            if (i + 1 >= arguments.size()) {
                error = argument + QStringLiteral(" needs a value");
                return false;
            }
            target = arguments[++i];
            return true;
        };
        if (line.command.isEmpty() && argument == u"--db") {
            if (!takeValue(line.databasePath))
                return std::nullopt;
        } else if (line.command.isEmpty() && argument == u"--settings") {
            if (!takeValue(line.settingsPath))
                return std::nullopt;
        } else if (line.command.isEmpty()) {
            line.command = argument;
        } else {
            line.arguments << argument;
        }
    }
    if (line.command.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    if (line.databasePath.isEmpty()) {
        // Without --db, the database the desktop program last used.
        const auto store =
            line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
        line.databasePath =
            ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly).databasePath;
        if (line.databasePath.isEmpty()) {
            error = QStringLiteral("no database given (--db FILE)");
            return std::nullopt;
        }
    }
    return line;
}

} // namespace

QTextStream& Out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Err() {
    static QTextStream stream(stderr);
    return stream;
}

std::unique_ptr<TSQLiteDatabase> OpenPrepared(const QString& path) {
    auto db = std::make_unique<TSQLiteDatabase>(QFileInfo(path).absoluteFilePath().toStdString());
    PrepareDatabase(*db);
    return db;
}

std::unique_ptr<TSQLiteDatabase> OpenForReading(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // access(2) rather than permission bits: a read-only mount refuses even the superuser.
    const bool writable =
        !file.exists() ||
        (::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) == 0 &&
         ::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK) == 0);
    if (writable)
        return OpenPrepared(path);
    return std::make_unique<TSQLiteDatabase>(file.absoluteFilePath().toStdString(),
                                             DatabaseAccess::ReadOnly);
}

int RunInit(const CommandLine& line) {
    if (!line.arguments.isEmpty())
        throw UsageError{QStringLiteral("init takes no arguments")};
    const auto db = OpenPrepared(line.databasePath);
    for (const TableRowCount& count : TableRowCounts(*db))
        Out() << QString::fromStdString(count.table) << '\t' << count.rows << '\n';
    return 0;
}

int RunCommandLine(const QStringList& arguments) {
    // Asked for, the usage is the answer: on stdout, and a success.
    if (arguments.size() == 2 && (arguments[1] == u"--help" || arguments[1] == u"-h")) {
        Out() << kUsage;
        Out().flush();
        return 0;
    }
    QString error;
    const std::optional<CommandLine> line = Parse(arguments, error);
    if (!line) {
        Err() << "nimbrel-cli: " << error << "\n\n" << kUsage;
        return kExitUsage;
    }
    const std::map<QString, std::function<int(const CommandLine&)>> commands{
        {QStringLiteral("init"), RunInit},
        {QStringLiteral("add-feed"), RunAddFeed},
        {QStringLiteral("list-feeds"), RunListFeeds},
        {QStringLiteral("list-items"), RunListItems},
        {QStringLiteral("check"), RunCheck},
        {QStringLiteral("check-all"), RunCheckAll},
        {QStringLiteral("search"), RunSearchCommand},
        {QStringLiteral("list-links"), RunListLinks},
        {QStringLiteral("import-opml"), RunImportOpml},
        {QStringLiteral("export-opml"), RunExportOpml},
        {QStringLiteral("export-rss"), RunExportRss},
        {QStringLiteral("import-rss"), RunImportRss},
        {QStringLiteral("list-folders"), RunListFolders},
        {QStringLiteral("list-folder-items"), RunListFolderItems},
        {QStringLiteral("add-folder"), RunAddFolder},
        {QStringLiteral("list-bins"), RunListBins},
        {QStringLiteral("list-bin-items"), RunListBinItems},
        {QStringLiteral("edit-feed"), RunEditFeed},
        {QStringLiteral("delete-feed"), RunDeleteFeed},
        {QStringLiteral("list-groups"), RunListGroups},
        {QStringLiteral("add-group"), RunAddGroup},
    };
    const auto command = commands.find(line->command);
    if (command == commands.end()) {
        Err() << "nimbrel-cli: unknown command \"" << line->command << "\"\n\n" << kUsage;
        return kExitUsage;
    }
    int status = kExitFailure;
    try {
        status = command->second(*line);
    } catch (const UsageError& usage) {
        Out().flush();
        Err() << "nimbrel-cli: " << usage.message << "\n\n" << kUsage;
        return kExitUsage;
    } catch (const std::exception& failure) {
        Out().flush();
        Err() << "nimbrel-cli: " << line->databasePath << ": " << failure.what() << '\n';
        return kExitFailure;
    }
    Out().flush();
    Err().flush();
    return status;
}
