/*
 * Runs one command from the program's arguments. RunCommandLine answers --help or --version given
 * before any command, Parse separates the global options from the command word and its arguments,
 * and FindCommand looks the word up in kCommands. The chosen row's run function is then called
 * with the parsed CommandLine. The same table also produces the overview and each command's own
 * help, so a command is added by adding one row. Usage errors end with status 2 and help text on
 * stderr, and other exceptions end with status 1 and a reason prefixed by the database path.
 */
#include "cli/cli_commands.h"

#include "cli/cli_context.h"
#include "core/program_info.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <optional>

namespace {

/// One command: how it is called, what it does, and the function that runs it. The overview
/// (`--help`), each command's own help, the manual page's test and the shell completion all
/// read this table.
struct CommandInfo {
    // The word typed on the command line, compared exactly by FindCommand. FindCommand returns the
    // first match, so a later row with the same name would never be found.
    const char* name;
    /// What follows the name; a line break continues it on the next line.
    const char* arguments;
    /// The lines under the name in the overview.
    const char* summary;
    /// More for the command's own help: what each option means.
    const char* details;
    // Called by RunCommandLine once help, --json and the database path are settled. Its return
    // value becomes the exit status, and it may throw UsageError for a bad argument.
    int (*run)(const CommandLine&);
    /// Whether the command lists rows and so takes --json.
    bool json;
};

// The order of the rows is the order of the overview's command list. Line breaks in arguments and
// summary are indented by Overview and replaced by spaces in CommandHelp. details is printed as it
// stands, so each of its lines ends with a line break, and an empty string means no details
// section.
const CommandInfo kCommands[] = {
    {"init", "[--search-index]", "create or upgrade the database, then list its tables",
     "  --search-index  also build the search index over the items already stored (items\n"
     "                  stored later are indexed as they come)\n",
     RunInit, false},
    {"add-feed", "URL [--group G] [--title T] [--no-discover]",
     "subscribe to a feed (G: group title or id); a web page's\n"
     "first feed link is taken unless --no-discover is given",
     "URL is an http or https address (feed:// is taken as http://; a bare host name is\n"
     "tried at https, then http). Prints the new feed's id.\n"
     "  --group G       the group, by title or id (0: no group)\n"
     "  --title T       the title until the first check names the feed\n"
     "  --no-discover   subscribe to URL as given, without fetching it first\n",
     RunAddFeed, false},
    {"edit-feed",
     "FEED_ID [--title T] [--url U] [--group G] [--interval SECONDS]\n"
     "[--login USER [--password-stdin] | --password-stdin | --no-login]",
     "change a feed's settings or its login",
     "  --title T          the feed's title\n"
     "  --url U            the feed's address (http or https)\n"
     "  --group G          the group, by title or id (0: no group)\n"
     "  --interval SECONDS how often it is checked: 300, 600, 900, 1800, 3600, 7200,\n"
     "                     10800, 21600, 43200, 86400, 172800, 259200, 604800, 1209600\n"
     "                     or 2419200\n"
     "  --login USER       the user name of a feed behind an HTTP login\n"
     "  --password-stdin   read the login's password from the first line of standard\n"
     "                     input and keep it in the desktop's password store (the Secret\n"
     "                     Service or KWallet), as the feed dialog does\n"
     "  --no-login         the feed needs no login any more; its password is removed\n",
     RunEditFeed, false},
    {"delete-feed", "FEED_ID", "remove a feed and its items", "", RunDeleteFeed, false},
    {"list-groups", "", "id, number of feeds and title of every group", "", RunListGroups, true},
    {"add-group", "TITLE [--description D]", "create a group; prints its id", "", RunAddGroup,
     false},
    {"list-feeds", "",
     "id, unread, total and title of every feed (the address until\n"
     "the first check names it)",
     "", RunListFeeds, true},
    {"list-items", "FEED_ID", "id, timestamp, read flag and title of the feed's items", "",
     RunListItems, true},
    {"mark-read", "ITEM_ID ...", "mark items read",
     "An item of a synchronised feed is marked on the server at the next sync.\n", RunMarkRead,
     false},
    {"mark-unread", "ITEM_ID ...", "mark items unread",
     "An item of a synchronised feed is marked on the server at the next sync.\n", RunMarkUnread,
     false},
    {"star", "ITEM_ID ...", "star items: give them the Red colour mark",
     "An item of a synchronised feed is starred on the server at the next sync.\n", RunStar, false},
    {"unstar", "ITEM_ID ...", "take the star (the Red colour mark) from items",
     "Items marked with another colour keep it. An item of a synchronised feed loses its\n"
     "star on the server at the next sync.\n",
     RunUnstar, false},
    {"check", "[FEED_ID ...] [--timeout SECONDS]",
     "check the given feeds, or those due; wait until done",
     "Prints one line per feed: its id, its title and \"N new items\", \"failed: REASON\" or\n"
     "\"not a feed document, nothing stored\".\n"
     "  --timeout SECONDS  give up a transfer that stalls or lasts longer than this\n",
     RunCheck, true},
    {"check-all", "[--timeout SECONDS]", "check every feed; wait until done",
     "  --timeout SECONDS  give up a transfer that stalls or lasts longer than this\n", RunCheckAll,
     true},
    {"search",
     "TEXT [--regexp] [--ignore-case] [--greedy] [--scope title,description,author]\n"
     "[--feeds ID,ID...] [--no-index]",
     "item id, feed id, timestamp and title of every item found",
     "  --regexp       TEXT is a regular expression\n"
     "  --ignore-case  letter case does not count\n"
     "  --greedy       a regular expression matches as much as it can\n"
     "  --scope        where to look (default: title,description,author)\n"
     "  --feeds        only the items of these feeds\n"
     "  --no-index     read every item instead of asking the search index first (the same\n"
     "                 hits, more slowly)\n"
     "  --             everything after it is the text, which may then start with --\n",
     RunSearchCommand, true},
    {"search-index", "[--drop]",
     "build the search index, then print its state and size in\n"
     "bytes; or remove it",
     "Searches for a text of three or more characters then test only the items the index\n"
     "names; the hits are the same as without it. Items stored later are indexed as they\n"
     "come, in the same transaction.\n"
     "  --drop  remove the index and give its space back to the file system\n",
     RunSearchIndex, false},
    {"list-links", "", "id, check state, title and address of every saved link", "", RunListLinks,
     true},
    {"import-opml",
     "FILE [--group G] [--folders-as-groups|--no-folders-as-groups]\n"
     "[--password-stdin]",
     "subscribe to every feed the OPML file lists; feeds in\n"
     "folders go to groups named after them unless told not to",
     "Outlines whose address is not an http or https one are left out and listed.\n"
     "With a synchronisation account each new feed is subscribed on the server first, filed\n"
     "under the label of its folder or group, and added here only when the server accepts it;\n"
     "its items come with the next sync. Feeds the server refuses are listed and the command\n"
     "exits with status 1.\n"
     "  --password-stdin  the account's API password is the first line of standard input\n",
     RunImportOpml, false},
    {"export-opml", "FILE", "write every feed to an OPML file", "", RunExportOpml, false},
    {"export-rss", "FEED_ID FILE [--from YYYY-MM-DD --to YYYY-MM-DD]",
     "write the feed's items (of those days) to an RSS file", "", RunExportRss, false},
    {"import-rss", "FILE [--feed FEED_ID]",
     "store the items of an RSS, RDF or Atom file in the feed,\n"
     "or in a feed of its own",
     "A feed made from a file is never checked: import the file again to bring it up to date.\n",
     RunImportRss, false},
    {"list-folders", "", "id, unread, total and title of every folder", "", RunListFolders, true},
    {"list-folder-items", "FOLDER_ID", "id, timestamp, read flag and title of the folder's copies",
     "", RunListFolderItems, true},
    {"add-folder",
     "TITLE [--description D] [--rule KEYWORD [--scope title,author,description]\n"
     "[--regexp] [--ignore-case] [--greedy]]...",
     "make a folder that files new items matching its rules", "", RunAddFolder, false},
    {"list-bins", "", "id, total and title of every news bin", "", RunListBins, true},
    {"list-bin-items", "BIN_ID", "id, timestamp, read flag and title of the bin's copies", "",
     RunListBinItems, true},
    {"list-enclosures", "ITEM_ID",
     "number, type, length, duration, thumbnail flag and address of\n"
     "every media file the item carries",
     "The number is the N that download-enclosure takes; a thumbnail, a picture for the\n"
     "item rather than a file to play or save, has 0. An unknown length or duration is -1.\n",
     RunListEnclosures, true},
    {"download-enclosure", "ITEM_ID [N] [--to DIR]",
     "save the item's Nth media file (default: the first); prints\n"
     "the path of the saved file",
     "The file is named after the last part of its address (else \"media\") and an\n"
     "existing file is never replaced. A download that stops is continued by the next try.\n"
     "  --to DIR  the folder to save in (default: the current folder)\n",
     RunDownloadEnclosure, false},
    {"sync-login", "URL USER --password-stdin",
     "set up the synchronisation account (a Google Reader API\n"
     "server) and log in",
     "URL is the API's address (https://host/api/greader.php) or the server's own; USER and the\n"
     "API password (read from the first line of standard input) log in. Prints the API address.\n"
     "The password is kept in the desktop's password store (the Secret Service or KWallet);\n"
     "where none runs it is not kept, and each sync reads it with --password-stdin.\n",
     RunSyncLogin, false},
    {"sync", "[--password-stdin]",
     "send the queued marks to the server and bring its\n"
     "subscriptions, items and marks",
     "Prints what changed and what it cost (requests, bytes, milliseconds) as lines of a name,\n"
     "a tab and a number.\n"
     "  --password-stdin  read the API password from the first line of standard input\n"
     "                    instead of the desktop's password store\n",
     RunSyncCommand, false},
    {"sync-subscribe", "URL [--label NAME] [--password-stdin]",
     "subscribe the synchronisation server to a feed, then sync",
     "The server fetches URL; a refusal changes nothing here. The new feed and its items\n"
     "come with the sync that follows.\n"
     "  --label NAME       file it under this label (a group here)\n"
     "  --password-stdin   read the API password from the first line of standard input\n",
     RunSyncSubscribe, false},
    {"sync-logout", "",
     "forget the synchronisation account; its feeds stay as the\n"
     "program's own",
     "", RunSyncLogout, false},
};

// Summaries in the overview start at this column. For example, "  init [--search-index]" is 23
// characters, so it gets 6 spaces of padding and its summary follows on the same line.
constexpr int kSummaryColumn = 29;
// Shared head of the overview. CommandHelp builds its own usage line instead, showing --json only
// for commands that take it.
const char* const kUsageHead = "Usage: nimbrel-cli [--settings FILE] [--db FILE] [--json] COMMAND "
                               "[ARGUMENTS]\n"
                               "       nimbrel-cli COMMAND --help | --help | --version\n";

// Joins the pieces of text with a line break followed by indent spaces, so every line after the
// first is indented and the first is not. "a\nb" with indent 3 gives "a\n   b", and text without a
// break comes back unchanged.
QString IndentedLines(const char* text, int indent) {
    QString out;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'\n' + QString(indent, u' ');
        out += lines[i];
    }
    return out;
}

// The full usage text: kUsageHead, a fixed option list, then one entry per kCommands row. It goes
// to stdout for --help and to stderr after a parse error or an unknown command.
QString Overview() {
    QString text = QString::fromLatin1(kUsageHead);
    text += QStringLiteral(
        "\nOptions:\n"
        "  --db FILE                  the database (default: the desktop "
        "program's)\n"
        "  --settings FILE            read the program settings from FILE\n"
        "  --json                     list-*, search, check and check-all "
        "print one JSON\n"
        "                             document instead of tab-separated lines\n"
        "  --help                     this text; COMMAND --help: that command's help\n"
        "  --version                  the program's name and version\n"
        "\nCommands:\n");
    for (const CommandInfo& command : kCommands) {
        const QString name = QString::fromLatin1(command.name);
        QString head = QStringLiteral("  ") + name;
        if (*command.arguments != '\0')
            head += u' ' + IndentedLines(command.arguments, 3 + static_cast<int>(name.size()));
        // Only the last line of the head would count toward the padding, but padding is used only
        // for one-line heads.
        const QString lastLine = head.section(u'\n', -1);
        // A one-line head shorter than the column is padded to it. A multi-line head, or one
        // reaching column 29, ends its line, and the summary starts on the next line at the
        // column. The add-feed head is far longer than 29 characters, so its summary goes below.
        if (!head.contains(u'\n') && lastLine.size() < kSummaryColumn)
            text += head + QString(kSummaryColumn - lastLine.size(), u' ');
        else
            text += head + u'\n' + QString(kSummaryColumn, u' ');
        // The summary's own continuation lines line up at the same column.
        text += IndentedLines(command.summary, kSummaryColumn) + u'\n';
    }
    return text;
}

// Help for one command: a usage line with its arguments joined into one line, then the summary as
// a sentence, then the details if there are any. It goes to stdout for COMMAND --help and to
// stderr after a usage error in that command.
QString CommandHelp(const CommandInfo& command) {
    QString text = QStringLiteral("Usage: nimbrel-cli [--settings FILE] [--db FILE] ");
    // Mirrors the check in RunCommandLine that rejects --json for commands whose json flag is
    // false.
    if (command.json)
        text += QStringLiteral("[--json] ");
    text += QString::fromLatin1(command.name);
    if (*command.arguments != '\0')
        text += u' ' + QString::fromUtf8(command.arguments).replace(u'\n', u' ');
    QString summary = QString::fromUtf8(command.summary).replace(u'\n', u' ');
    // Capitalises the first character so the summary reads as a sentence. Every summary in
    // kCommands is non-empty.
    summary[0] = summary[0].toUpper();
    text += QStringLiteral("\n\n") + summary + QStringLiteral(".\n");
    if (*command.details != '\0')
        text += u'\n' + QString::fromUtf8(command.details);
    return text;
}

// Linear, case-sensitive search of kCommands. nullptr is reported by RunCommandLine as an unknown
// command.
const CommandInfo* FindCommand(const QString& name) {
    for (const CommandInfo& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

/// Whether the arguments ask for the command's help: "--help" or "-h" before any "--".
bool AsksForHelp(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // Everything after "--" is command data such as a search text. So "search -- --help"
        // searches for "--help" instead of printing help.
        if (argument == u"--")
            return false;
        if (argument == u"--help" || argument == u"-h")
            return true;
    }
    return false;
}

// Until the command word appears, --db and --settings take the next argument, --json sets the flag
// and any other dash argument is an error. The first argument without a dash becomes the command,
// and all later ones are kept in order as its arguments, dashes included. It returns nothing, with
// error set, when an option lacks its value, an option is unknown or no command appears.
std::optional<CommandLine> Parse(const QStringList& arguments, QString& error) {
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // On success takeValue moves the shared index onto the value, so the loop's increment then
        // moves past it. Without a following argument it sets an error such as "--db needs a
        // value" and leaves the target as it was.
        const auto takeValue = [&](QString& target) {
            if (i + 1 >= arguments.size()) {
                error = argument + QStringLiteral(" needs a value");
                return false;
            }
            target = arguments[++i];
            return true;
        };
        // Global options count only before the command word. In "nimbrel-cli list-feeds --db x",
        // --db goes to the command as an argument.
        if (line.command.isEmpty() && argument == u"--db") {
            if (!takeValue(line.databasePath))
                return std::nullopt;
        } else if (line.command.isEmpty() && argument == u"--settings") {
            if (!takeValue(line.settingsPath))
                return std::nullopt;
        } else if (line.command.isEmpty() && argument == u"--json") {
            line.json = true;
        } else if (line.command.isEmpty() && argument.startsWith(u"-")) {
            error = QStringLiteral("unknown option \"%1\"").arg(argument);
            return std::nullopt;
        } else if (line.command.isEmpty()) {
            line.command = argument;
        } else {
            line.arguments << argument;
        }
    }
    // Reached when the arguments hold only global options, or nothing after the program name.
    if (line.command.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    return line;
}

/// --json may also follow the command, as long as it comes before a "--".
void TakeJsonOption(CommandLine& line) {
    // Removes each --json found before "--" and sets the flag, so the command's own parsing never
    // sees it.
    for (qsizetype i = 0; i < line.arguments.size(); ++i) {
        if (line.arguments[i] == u"--")
            return;
        if (line.arguments[i] == u"--json") {
            line.json = true;
            // removeAt(i--) steps back so the argument that slides into position i is examined
            // too. With "a --json --json b", both are removed.
            line.arguments.removeAt(i--);
        }
    }
}

/// Without --db, the database the desktop program last used.
bool FindDatabase(CommandLine& line, QString& error) {
    // An explicit --db wins, and the settings are never opened.
    if (!line.databasePath.isEmpty())
        return true;
    // --settings FILE replaces the user's settings as the source of the path. The settings are
    // opened read-only.
    const auto store =
        line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
    line.databasePath = ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly).databasePath;
    // An empty path in the settings counts as no database, which is a usage error.
    if (line.databasePath.isEmpty()) {
        error = QStringLiteral("no database given (--db FILE)");
        return false;
    }
    return true;
}

} // namespace

QTextStream& Out() {
    // One stream per process, created on first use. It buffers, so RunCommandLine flushes it
    // before writing errors to keep output in order.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Err() {
    // Also buffered. RunCommandLine flushes it at the end of a normal run.
    static QTextStream stream(stderr);
    return stream;
}

std::unique_ptr<TSQLiteDatabase> OpenPrepared(const QString& path) {
    // The path is made absolute here, so a relative --db is resolved against the current folder.
    // PrepareDatabase runs before the handle is returned.
    auto db = std::make_unique<TSQLiteDatabase>(QFileInfo(path).absoluteFilePath().toStdString());
    PrepareDatabase(*db);
    return db;
}

// Only an existing file whose own write access or its folder's is refused is opened read-only,
// with PrepareDatabase skipped. A missing file counts as writable and goes through OpenPrepared.
// The folder is checked because SQLite writes its journal beside the database.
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
    // The whole argument list must be exactly this one option. Giving --search-index twice, or
    // with anything else, makes the next check throw.
    const bool searchIndex = line.arguments == QStringList{QStringLiteral("--search-index")};
    if (!line.arguments.isEmpty() && !searchIndex)
        throw UsageError{QStringLiteral("init takes no arguments but --search-index")};
    const auto db = OpenPrepared(line.databasePath);
    // When the index cannot be built, the table listing is skipped and the status is 1.
    if (searchIndex && BuildSearchIndexForInit(*db) != 0)
        return kExitFailure;
    // One line per table: its name, a tab and its row count.
    for (const TableRowCount& count : TableRowCounts(*db))
        Out() << QString::fromStdString(count.table) << '\t' << count.rows << '\n';
    return 0;
}

// Stages run in a fixed order: global help/version, parse, command lookup, command help, --json
// check, database path, then the command. Each failing stage before the command returns 2 with
// text on stderr.
int RunCommandLine(const QStringList& arguments) {
    // Asked for before any command, the usage and the version are the answer: on stdout, and
    // a success.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The values of --db and --settings are stepped over, so a file named "--help" is not
        // taken for the option.
        if (argument == u"--db" || argument == u"--settings") {
            ++i;
        } else if (argument == u"--help" || argument == u"-h") {
            Out() << Overview() << Qt::flush;
            return 0;
        } else if (argument == u"--version") {
            Out() << "nimbrel-cli (" << program_info::kProgramName << ") "
                  << program_info::kVersionText << '\n'
                  << Qt::flush;
            return 0;
        } else if (!argument.startsWith(u"-")) {
            break;
        }
    }
    QString error;
    std::optional<CommandLine> line = Parse(arguments, error);
    if (!line) {
        // Parse errors come with the whole overview, since no command is known yet.
        Err() << "nimbrel-cli: " << error << "\n\n" << Overview();
        return kExitUsage;
    }
    const CommandInfo* command = FindCommand(line->command);
    if (command == nullptr) {
        Err() << "nimbrel-cli: unknown command \"" << line->command << "\"\n\n" << Overview();
        return kExitUsage;
    }
    // Command help is answered before --json and the database are looked at, so it works with no
    // database configured.
    if (AsksForHelp(line->arguments)) {
        Out() << CommandHelp(*command) << Qt::flush;
        return 0;
    }
    // For commands without the json flag, a --json after the command word stays an ordinary
    // argument for the command to judge.
    if (command->json)
        TakeJsonOption(*line);
    // Here line->json can only have come from a --json before the command word, or from one taken
    // by TakeJsonOption.
    if (line->json && !command->json) {
        Err() << "nimbrel-cli: " << command->name << " does not take --json\n\n"
              << CommandHelp(*command);
        return kExitUsage;
    }
    // Settled before any run function, so each can rely on databasePath being non-empty.
    if (!FindDatabase(*line, error)) {
        Err() << "nimbrel-cli: " << error << "\n\n" << CommandHelp(*command);
        return kExitUsage;
    }
    int status = kExitFailure;
    try {
        // The command's own return value, such as 0 or kExitFailure, becomes the exit status.
        status = command->run(*line);
    } catch (const UsageError& usage) {
        // Whatever the command already wrote to stdout is flushed first, so it appears before the
        // error.
        Out().flush();
        Err() << "nimbrel-cli: " << usage.message << "\n\n" << CommandHelp(*command);
        return kExitUsage;
    } catch (const std::exception& failure) {
        // Said as a check says it: what went wrong for the user, not the statement that failed.
        Out().flush();
        // The line names the database file, then the reason StoreFailureReason gives for the
        // exception.
        Err() << "nimbrel-cli: " << line->databasePath << ": "
              << QString::fromStdString(StoreFailureReason(failure)) << '\n';
        return kExitFailure;
    }
    // Both buffered streams are emptied before the status is handed back.
    Out().flush();
    Err().flush();
    return status;
}
