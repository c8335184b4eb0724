// Checking feeds from the command line with the same queues and workers as the desktop.
#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/feed_address.h"
#include "core/language.h"
#include "core/program_files.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/feed_secrets.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"

#include <QCoreApplication>

#include <chrono>
#include <map>

namespace {

/// Keeps one result line per feed and shows progress on stderr.
class CliObserver : public RetrievalObserver {
public:
    // Progress texts go only to stderr; Progress drops empty ones.
    void DownloadStatusChanged(const QString& text) override { Progress(text); }
    void ParseStatusChanged(const QString& text) override { Progress(text); }
    void DownloadFailed(int feedId, const QString& reason) override {
        QString line = QStringLiteral("failed: ") + reason;
        // The server's answer alone does not tell a user what to do about it.
        if (reason.startsWith(QStringLiteral("HTTP 401")))
            line += QStringLiteral(": the feed needs a login; give it with nimbrel-cli edit-feed "
                                   "%1 --login USER --password-stdin")
                        .arg(feedId);
        // A later event for the same feed overwrites this line, so the last report wins.
        m_results[feedId] = {line, false};
    }
    // A transfer that succeeded but gave no feed document counts as a failure.
    void FeedChecked(int feedId, int newItems, bool usable) override {
        m_results[feedId] =
            usable ? Result{QStringLiteral("%1 new items").arg(newItems), true}
                   : Result{QStringLiteral("not a feed document, nothing stored"), false};
    }
    void Log(const QString& line) override { Err() << line << '\n' << Qt::flush; }

    [[nodiscard]] QString ResultOf(int feedId) const {
        const auto result = m_results.find(feedId);
        // A feed with no recorded event reads "not checked".
        return result == m_results.end() ? QStringLiteral("not checked") : result->second.line;
    }
    /// A feed that was not checked, or whose check brought nothing usable, failed too.
    [[nodiscard]] bool Succeeded(int feedId) const {
        const auto result = m_results.find(feedId);
        return result != m_results.end() && result->second.succeeded;
    }

private:
    struct Result {
        QString line;
        bool succeeded = false;
    };
    static void Progress(const QString& text) {
        if (!text.isEmpty())
            Err() << text << '\n' << Qt::flush;
    }
    // One result per feed id.
    std::map<int, Result> m_results;
};

struct CheckArguments {
    std::vector<int> feedIds;
    std::optional<int> timeoutSeconds;
};

// "--timeout" takes the next argument; when it is last, it falls through to the id parse and is
// rejected as unexpected. Example: "12 --timeout 30 7" gives ids 12 and 7 with 30 seconds.
// "--timeout 0", a non-number, a zero or negative id, or any id when idsAllowed is false throws
// UsageError. Duplicate ids are kept.
CheckArguments ParseCheckArguments(const QStringList& arguments, bool idsAllowed) {
    CheckArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool ok = false;
        if (arguments[i] == u"--timeout" && i + 1 < arguments.size()) {
            parsed.timeoutSeconds = arguments[++i].toInt(&ok);
            if (!ok || *parsed.timeoutSeconds <= 0)
                throw UsageError{QStringLiteral("--timeout needs a positive number of seconds")};
            continue;
        }
        const int id = arguments[i].toInt(&ok);
        if (!idsAllowed || !ok || id <= 0)
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(arguments[i])};
        parsed.feedIds.push_back(id);
    }
    return parsed;
}

// Reads the settings read-only from the file named on the command line or from the user's
// settings. It throws when the interface language's library cannot be loaded.
RetrievalSettings SettingsFor(const CommandLine& line, const CheckArguments& arguments) {
    const auto store =
        line.settingsPath.isEmpty() ? OpenUserSettings() : OpenSettingsFile(line.settingsPath);
    const ProgramSettings program = ReadSettings(*store, std::nullopt, SettingsAccess::ReadOnly);
    if (!LoadLanguageLibrary(ProgramFilesDir(QCoreApplication::applicationDirPath()),
                             program.interfaceLanguage))
        throw std::runtime_error(kLanguageLibraryMissing);
    RetrievalSettings settings = RetrievalSettingsFrom(program);
    // A terminal plays no sounds.
    settings.playNewItemSound = false;
    // --timeout bounds a transfer both ways: silence and total length.
    if (arguments.timeoutSeconds) {
        settings.stallTimeout = std::chrono::seconds(*arguments.timeoutSeconds);
        settings.totalTimeout = std::chrono::seconds(*arguments.timeoutSeconds);
    }
    return settings;
}

int RunChecks(const CommandLine& line, bool all) {
    // Feed ids are accepted for check but not for check-all.
    const CheckArguments arguments = ParseCheckArguments(line.arguments, !all);
    const RetrievalSettings settings = SettingsFor(line, arguments);
    const auto db = OpenPrepared(line.databasePath);

    CliObserver observer;
    FeedRetrieval retrieval(*db, observer, settings);
    // Gives the retrieval the stored feed logins.
    const std::unique_ptr<SecretStore> secrets = MakeDesktopSecretStore();
    retrieval.SetSecretStore(secrets.get());
    std::vector<int> unknown;
    std::vector<int> imported;
    std::vector<int> synchronised;
    // Three modes: check-all queues every feed, check without ids runs one scheduling pass over
    // the due feeds, and check with ids queues each one given.
    if (all) {
        retrieval.CheckAllFeeds();
    } else if (arguments.feedIds.empty()) {
        retrieval.SchedulingPass();
    } else {
        for (const int feedId : arguments.feedIds) {
            // Unknown ids, feeds made from imported files and synchronised feeds are set aside
            // without being queued.
            const TSQLiteTable feed =
                db->Query("SELECT xml_url FROM feeds WHERE feed_id=?", {feedId});
            if (feed.RowCount() == 0)
                unknown.push_back(feedId);
            else if (IsImportedFileAddress(feed.TextField(0)))
                imported.push_back(feedId);
            else if (IsSynchronisedFeed(*db, feedId))
                synchronised.push_back(feedId);
            else
                retrieval.CheckFeed(feedId);
        }
    }
    // One round only: a failed feed stays due and must not be queued again by the timer.
    retrieval.SetSchedulingActive(false);
    // Taken before Start, this is exactly the set of feeds this run will report on, in queue
    // order.
    const std::vector<int> queued = retrieval.DownloadQueue().Snapshot();

    // Runs the workers until the queues are empty, stops them, then indexes the new items before
    // the program ends.
    retrieval.Start();
    retrieval.WaitUntilIdle();
    retrieval.Stop();
    IndexNewItemsBeforeExit(*db);

    // Any feed set aside makes the run fail, even when every queued feed succeeds.
    bool allSucceeded = unknown.empty() && imported.empty() && synchronised.empty();
    const auto titleOf = [&db](int feedId) {
        try {
            const TSQLiteTable feed =
                db->Query("SELECT title FROM feeds WHERE feed_id=?", {feedId});
            return feed.RowCount() > 0 ? DecodeUtf8(feed.TextField(0)) : QString();
        } catch (const std::exception&) {
            // The result line matters more than the title; a locked file must not hide it.
            return QString();
        }
    };
    // Columns feed_id, title and result, printed as JSON when line.json is set.
    RowPrinter rows({"feed_id", "title", "result"}, line.json);
    for (const int feedId : queued) {
        rows.Row({feedId, titleOf(feedId), observer.ResultOf(feedId)});
        // Every queued feed must also have succeeded.
        allSucceeded = allSucceeded && observer.Succeeded(feedId);
    }
    for (const int feedId : imported)
        rows.Row({feedId, titleOf(feedId),
                  QStringLiteral("not checked: made from an imported file; nimbrel-cli "
                                 "import-rss FILE --feed %1 brings it up to date")
                      .arg(feedId)});
    for (const int feedId : synchronised)
        rows.Row({feedId, titleOf(feedId),
                  QStringLiteral("not checked: its items come from the synchronisation "
                                 "server; nimbrel-cli sync brings them")});
    // The table is finished before the unknown ids are reported on stderr; unknown ids get no row.
    rows.Finish();
    for (const int feedId : unknown)
        Err() << "nimbrel-cli: no feed " << feedId << '\n';
    // Example: ids 3 and 99 with no feed 99 exit with kExitFailure even if feed 3 gets new items.
    return allSucceeded ? 0 : kExitFailure;
}

} // namespace

// Checks the feeds given by id, or the due feeds when none are given.
int RunCheck(const CommandLine& line) {
    return RunChecks(line, false);
}

// Checks every feed; feed ids are refused.
int RunCheckAll(const CommandLine& line) {
    return RunChecks(line, true);
}
