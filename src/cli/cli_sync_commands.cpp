/*
 * Runs the sync-login, sync, sync-subscribe and sync-logout commands. Each command checks its
 * arguments before opening the database, so a usage error leaves the database untouched. sync and
 * sync-subscribe both get the password through SyncAccountPassword. They both index new items
 * whether or not the server call failed, and they print the same tab-separated report. sync-login
 * keeps the password in the secret store after a successful login, and sync-logout removes both
 * the account row and that password.
 */
#include "cli/cli_context.h"
#include "retrieval/feed_secrets.h"
#include "store/sqlite_database.h"
#include "sync/sync_run.h"

#include <iostream>
#include <optional>
#include <string>

// Synchronisation with a Google Reader API server: the account and one sync. The password comes
// from the first line of standard input (--password-stdin) or from the desktop's secret store;
// it is never written to the database or a file.

namespace {

// Reads one line without its newline and drops a trailing carriage return, so input with CRLF line
// endings gives no stray character. Empty input gives an empty password.
std::string PasswordLine() {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

/// Takes --password-stdin out of the arguments; whether it was there.
bool TakePasswordOption(QStringList& arguments) {
    // removeAll deletes every occurrence, so giving the option twice is accepted.
    const qsizetype before = arguments.size();
    arguments.removeAll(QStringLiteral("--password-stdin"));
    return arguments.size() != before;
}

// Runs after the known options are removed, so any remaining argument that starts with "--" is
// unknown. This includes a positional value that begins with "--".
void RejectOptions(const QStringList& arguments, const char* command) {
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1String("--")))
            throw UsageError{
                QStringLiteral("%1: unknown option %2").arg(QLatin1String(command), argument)};
}

void PrintReport(const SyncReport& report) {
    Out() << "changes sent\t" << report.changesSent << '\n'
          << "changes dropped\t" << report.changesDropped << '\n'
          << "feeds added\t" << report.subscriptions.feedsAdded.size() << '\n'
          << "feeds changed\t" << report.subscriptions.feedsChanged.size() << '\n'
          << "feeds removed\t" << report.subscriptions.feedsRemoved.size() << '\n'
          << "new items\t" << report.itemsStored << '\n'
          << "marked read\t" << report.state.readItems.size() << '\n'
          << "marked unread\t" << report.state.unreadItems.size() << '\n'
          << "starred\t" << report.state.starredItems.size() << '\n'
          << "unstarred\t" << report.state.unstarredItems.size() << '\n'
          << "requests\t" << report.traffic.requests << '\n'
          << "bytes received\t" << report.traffic.bytesReceived << '\n'
          << "bytes sent\t" << report.traffic.bytesSent << '\n'
          << "milliseconds\t" << report.elapsed.count() << '\n';
}

} // namespace

// Reports an error and returns nullopt when no account is stored, before any password is read.
// With fromInput, the line from stdin is returned unchecked, even when it is empty.
std::optional<std::string> SyncAccountPassword(TSQLiteDatabase& db, bool fromInput) {
    const std::optional<SyncAccountRow> account = LoadSyncAccount(db);
    if (!account) {
        Err() << "nimbrel-cli: no synchronisation account; set one up with sync-login\n";
        return std::nullopt;
    }
    if (fromInput)
        return PasswordLine();
    const SecretResult stored =
        MakeDesktopSecretStore()->Read(QString::fromStdString(SyncSecretKey(account->account)));
    // A failed read and a missing secret both end here. The store's error text is shown only when
    // the read itself failed.
    if (!stored.ok || !stored.secret) {
        Err() << "nimbrel-cli: no password for the account"
              << (stored.ok ? QString() : QStringLiteral(" (") + stored.error + ')')
              << "; give it with --password-stdin\n";
        return std::nullopt;
    }
    return stored.secret;
}

int RunSyncLogin(const CommandLine& line) {
    QStringList arguments = line.arguments;
    const bool fromInput = TakePasswordOption(arguments);
    RejectOptions(arguments, "sync-login");
    if (arguments.size() != 2)
        throw UsageError{QStringLiteral("sync-login needs the server's address and the user")};
    if (!fromInput)
        throw UsageError{QStringLiteral("sync-login reads the API password with --password-stdin")};
    const std::string password = PasswordLine();
    const auto db = OpenPrepared(line.databasePath);
    SyncAccount account;
    const SyncError error = SyncLogin(*db, arguments[0].toStdString(), arguments[1].toStdString(),
                                      password, {}, &account);
    if (error.Failed()) {
        Err() << "nimbrel-cli: sync-login failed: " << QString::fromStdString(error.message)
              << '\n';
        return kExitFailure;
    }
    // The API root is printed once the login succeeds. If the password cannot be stored, the
    // command only warns and still exits with 0.
    Out() << QString::fromStdString(account.apiRoot) << '\n';
    const SecretResult kept =
        MakeDesktopSecretStore()->Write(QString::fromStdString(SyncSecretKey(account)), password);
    if (!kept.ok)
        Err() << "nimbrel-cli: the password was not kept (" << kept.error
              << "); give it to each sync with --password-stdin\n";
    return 0;
}

int RunSyncCommand(const CommandLine& line) {
    QStringList arguments = line.arguments;
    const bool fromInput = TakePasswordOption(arguments);
    RejectOptions(arguments, "sync");
    if (!arguments.isEmpty())
        throw UsageError{QStringLiteral("sync takes no arguments")};
    const auto db = OpenPrepared(line.databasePath);
    const std::optional<std::string> password = SyncAccountPassword(*db, fromInput);
    if (!password)
        return kExitFailure;
    const SyncReport report = RunSync(*db, *password);
    // Runs before the error check, so indexing happens even after a failed sync, and its own
    // exceptions are swallowed.
    IndexNewItemsBeforeExit(*db);
    if (report.error.Failed()) {
        Err() << "nimbrel-cli: sync failed: " << QString::fromStdString(report.error.message)
              << '\n';
        return kExitFailure;
    }
    PrintReport(report);
    return 0;
}

int RunSyncSubscribe(const CommandLine& line) {
    QStringList arguments = line.arguments;
    const bool fromInput = TakePasswordOption(arguments);
    QString label;
    // Only the first --label is taken, and it is removed together with its value before
    // RejectOptions. A label starting with "--" is therefore allowed, but a second --label is
    // rejected as an unknown option.
    const qsizetype labelAt = arguments.indexOf(QStringLiteral("--label"));
    if (labelAt >= 0) {
        if (labelAt + 1 >= arguments.size())
            throw UsageError{QStringLiteral("--label needs a name")};
        label = arguments[labelAt + 1];
        arguments.remove(labelAt, 2);
    }
    RejectOptions(arguments, "sync-subscribe");
    if (arguments.size() != 1)
        throw UsageError{QStringLiteral("sync-subscribe needs the feed's address")};
    const auto db = OpenPrepared(line.databasePath);
    const std::optional<std::string> password = SyncAccountPassword(*db, fromInput);
    if (!password)
        return kExitFailure;
    const SyncReport report =
        SubscribeOnServer(*db, *password, arguments[0].toStdString(), label.toStdString());
    IndexNewItemsBeforeExit(*db);
    if (report.error.Failed()) {
        Err() << "nimbrel-cli: sync-subscribe failed: "
              << QString::fromStdString(report.error.message) << '\n';
        return kExitFailure;
    }
    PrintReport(report);
    return 0;
}

int RunSyncLogout(const CommandLine& line) {
    if (!line.arguments.isEmpty())
        throw UsageError{QStringLiteral("sync-logout takes no arguments")};
    const auto db = OpenPrepared(line.databasePath);
    const std::optional<SyncAccountRow> account = LoadSyncAccount(*db);
    // When no account is stored there is nothing to remove, and the command still succeeds.
    if (!account)
        return 0;
    // The account row is removed before the secret. If removing the secret fails, the command only
    // warns, so logout exits with 0 and the row is gone.
    RemoveSyncAccount(*db);
    const SecretResult removed =
        MakeDesktopSecretStore()->Remove(QString::fromStdString(SyncSecretKey(account->account)));
    if (!removed.ok)
        Err() << "nimbrel-cli: the kept password could not be removed (" << removed.error << ")\n";
    return 0;
}
