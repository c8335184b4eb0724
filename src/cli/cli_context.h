#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>
#include <string>

class TSQLiteDatabase;

/// A parsed command line.
struct CommandLine {
    QString databasePath;
    QString settingsPath;
    QString command;
    QStringList arguments;
    /// --json: listings print one JSON document instead of tab-separated lines.
    bool json = false;
};

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

/// Results go to stdout, progress and errors to stderr.
QTextStream& Out();
QTextStream& Err();

/// Opens and prepares the database exactly as the desktop program's start-up does.
std::unique_ptr<TSQLiteDatabase> OpenPrepared(const QString& path);
/// For commands that only read: an existing database on a medium or in a folder that cannot
/// be written is opened read-only, as it is; anything else as `OpenPrepared` does.
std::unique_ptr<TSQLiteDatabase> OpenForReading(const QString& path);

/// Thrown for a wrong command line; the message is shown with the usage text.
struct UsageError {
    QString message;
};

int RunInit(const CommandLine& line);
int RunAddFeed(const CommandLine& line);
int RunListFeeds(const CommandLine& line);
int RunListItems(const CommandLine& line);
int RunCheck(const CommandLine& line);
int RunCheckAll(const CommandLine& line);
int RunSearchCommand(const CommandLine& line);
int RunSearchIndex(const CommandLine& line);
/// Builds what is missing of the search index with progress on stderr: 0, or the failure
/// status when this SQLite cannot keep one.
int BuildSearchIndexForInit(TSQLiteDatabase& db);
/// Indexes the items a command has just stored, before it exits (the program does it when its
/// workers go idle). A failure only leaves them to be scanned: the command's outcome stands.
void IndexNewItemsBeforeExit(TSQLiteDatabase& db) noexcept;
int RunListLinks(const CommandLine& line);
int RunImportOpml(const CommandLine& line);
int RunExportOpml(const CommandLine& line);
int RunExportRss(const CommandLine& line);
int RunImportRss(const CommandLine& line);

// Folders and news bins.
int RunListFolders(const CommandLine& line);
int RunListFolderItems(const CommandLine& line);
int RunAddFolder(const CommandLine& line);
int RunListBins(const CommandLine& line);
int RunListBinItems(const CommandLine& line);
int RunEditFeed(const CommandLine& line);
int RunDeleteFeed(const CommandLine& line);
int RunListGroups(const CommandLine& line);
int RunAddGroup(const CommandLine& line);

// Synchronisation with a Google Reader API server.
int RunSyncLogin(const CommandLine& line);
int RunSyncCommand(const CommandLine& line);
int RunSyncLogout(const CommandLine& line);
int RunSyncSubscribe(const CommandLine& line);
/// The password of the database's account: the first line of standard input when asked so,
/// else the desktop's secret store. Nothing, after saying why, without an account or password.
std::optional<std::string> SyncAccountPassword(TSQLiteDatabase& db, bool fromInput);

// An item's media files.
int RunListEnclosures(const CommandLine& line);
int RunDownloadEnclosure(const CommandLine& line);

// Items' read marks and star (the Red colour), queued for the synchronisation server when it
// knows the item.
int RunMarkRead(const CommandLine& line);
int RunMarkUnread(const CommandLine& line);
int RunStar(const CommandLine& line);
int RunUnstar(const CommandLine& line);
