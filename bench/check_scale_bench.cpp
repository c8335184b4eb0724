// How a check of many feeds behaves at scale, each figure beside a baseline of the same run:
//  fair    50 feeds on 5 hosts (names that are not this machine's, so the per-host limit
//          applies) answering in 2 s: the whole check beside ceil(50 / slots) x 2 s, slots
//          being what the limits allow at once over those hosts;
//  stalls  1,000 feeds of which every tenth accepts and never answers (stall limit 15 s): the
//          time until the 900 healthy feeds are all stored beside the time the same 900 take
//          alone, and the whole check beside one stall limit;
//  steps   1,000 feeds on loopback: the longest pause of the main thread's event loop during
//          the check (a 1 ms timer; median of 3 checks) beside the longest pause of the same
//          loop while idle; the largest the write-ahead log grew beside the database's size;
//          and a second check right after: requests, conditional ones, 304 answers.
// Run with --help for the options; with none, every case runs.
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/bench_arguments.h"
#include "support/loopback_feeds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Defaults that ParseOptions starts from. A zero in parallel or perHost means SettingsFor leaves
// the RetrievalSettings value as it is.
struct Options {
    std::vector<QString> cases{QStringLiteral("fair"), QStringLiteral("stalls"),
                               QStringLiteral("steps")};
    int items = 20;
    int parallel = 0; // 0: the program's defaults
    int perHost = 0;
    int stallSeconds = 15;
    int stallHosts = 1;
    int runs = 3;
};

// Counts the callbacks of one check. reached is set once, to the seconds since start at the
// FeedChecked call that brings checked to watchFor. Because checked is incremented before the
// comparison and starts at 1, a watchFor of -1 is never matched and reached stays empty.
struct Observer : RetrievalObserver {
    void FeedChecked(int, int newItems, bool) override {
        stored += newItems;
        ++checked;
        // The !reached guard keeps the first time only, in case checked were compared again after
        // passing watchFor.
        if (checked == watchFor && !reached)
            reached = SecondsSince(start);
    }
    void DownloadFailed(int, const QString&) override { ++failed; }
    Clock::time_point start;
    int watchFor = -1;
    std::optional<double> reached;
    int stored = 0;
    int checked = 0;
    int failed = 0;
};

/// The longest gap between two ticks of a 1 ms timer while `run` serves the event loop;
/// `everyTick` runs at each tick.
template <typename Run, typename Tick> double LongestLoopGapMs(Run&& run, Tick&& everyTick) {
    // One clock serves the whole measurement, and last starts at the moment the timer is armed.
    // The first gap therefore runs from before run() to the first tick.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    // A precise timer asks for millisecond accuracy, so the timer's own coarseness adds as little
    // as possible to the gaps.
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    // The timeout only fires while the event loop is being served. A gap longer than the 1 ms
    // interval is time the loop spent blocked inside run().
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        everyTick();
    });
    tick.start();
    // run() must spin the event loop itself, for instance through a nested QEventLoop. If it does
    // not, no tick fires and the result is 0.
    run();
    tick.stop();
    // Nanoseconds to milliseconds: a longest gap of 2,500,000 ns returns 2.5.
    return static_cast<double>(longest) / 1e6;
}

// What one CheckAllOnce call reports. reached is empty unless a watchFor count was given and
// reached.
struct CheckFigures {
    double seconds = 0;
    std::optional<double> reached;
    double longestGapMs = 0;
    std::uintmax_t largestLog = 0;
    int stored = 0;
    int checked = 0;
    int failed = 0;
    std::size_t peakTransfers = 0;
};

/// A database of the served feeds, subscribed in order.
std::unique_ptr<TSQLiteDatabase> Subscribed(const QTemporaryDir& dir, const QString& name,
                                            const LoopbackFeeds& feeds) {
    // Each case passes its own file name, so cases sharing the temporary directory never open each
    // other's databases.
    const QString path = dir.filePath(name);
    auto db = std::make_unique<TSQLiteDatabase>(path.toStdString());
    PrepareDatabase(*db);
    // Clears any feeds the prepared database holds, so the subscriptions are exactly the served
    // feeds and feed i maps to Url(i).
    db->Execute("DELETE FROM feeds");
    // A single transaction keeps the setup cheap and commits every subscription together before
    // the check begins.
    TransactionGuard transaction(*db);
    for (int i = 0; i < feeds.Options().feeds; ++i) {
        NewFeed feed;
        feed.xmlUrl = feeds.Url(i);
        feed.title = "Feed " + std::to_string(i);
        AddFeed(*db, feed);
    }
    transaction.commit();
    return db;
}

// Overrides the transfer limits only when given on the command line. The stall limit is always
// set, and the served feeds' resolve entries are always passed on.
RetrievalSettings SettingsFor(const Options& options, const LoopbackFeeds& feeds) {
    RetrievalSettings settings;
    if (options.parallel > 0)
        settings.parallelTransfers = options.parallel;
    if (options.perHost > 0)
        settings.transfersPerHost = options.perHost;
    settings.stallTimeout = std::chrono::seconds(options.stallSeconds);
    settings.resolve = feeds.ResolveEntries();
    return settings;
}

// One full check of every subscribed feed, measured from CheckAllFeeds until WaitUntilIdle
// returns. The tick lambda can only sample the loop and the log while WaitUntilIdle serves the
// event loop.
CheckFigures CheckAllOnce(TSQLiteDatabase& db, const RetrievalSettings& settings,
                          int watchFor = -1) {
    Observer observer;
    observer.watchFor = watchFor;
    FeedRetrieval retrieval(db, observer, settings);
    CheckFigures figures;
    // SQLite keeps its write-ahead log beside the database under the database path with "-wal"
    // appended.
    const std::string log = db.Path() + "-wal";
    int ticks = 0;
    figures.longestGapMs = LongestLoopGapMs(
        [&] {
            observer.start = Clock::now();
            retrieval.CheckAllFeeds();
            // Scheduling is switched off before Start, so only the queued full check runs and no
            // scheduled check joins it.
            retrieval.SetSchedulingActive(false);
            retrieval.Start();
            retrieval.WaitUntilIdle();
            figures.seconds = SecondsSince(observer.start);
        },
        [&] {
            // Only every 20th tick, about every 20 ms, reads the log size. This keeps the
            // file-system call out of most ticks, which would otherwise add to the gaps being
            // measured.
            if (++ticks % 20 != 0)
                return;
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(log, error);
            // A missing log file makes file_size fail. That sample is skipped rather than counted
            // as zero.
            if (!error)
                figures.largestLog = std::max(figures.largestLog, size);
        });
    // The peak is read before Stop.
    figures.peakTransfers = retrieval.PeakTransfers();
    retrieval.Stop();
    figures.reached = observer.reached;
    figures.stored = observer.stored;
    figures.checked = observer.checked;
    figures.failed = observer.failed;
    return figures;
}

// Five named hosts make the per-host limit count. The ideal is the number of 2 s rounds the
// allowed slots need for 50 feeds.
void Fair(const QTemporaryDir& dir, const Options& options) {
    LoopbackFeedsOptions served;
    served.feeds = 50;
    served.itemsPerFeed = options.items;
    served.hosts = 5;
    served.delay = milliseconds(2000);
    served.named = true;
    LoopbackFeeds feeds(served);
    // Without a listening server the case prints nothing and returns.
    if (!feeds.Listening())
        return;
    const auto db = Subscribed(dir, QStringLiteral("fair.rdb"), feeds);
    const RetrievalSettings settings = SettingsFor(options, feeds);
    const CheckFigures figures = CheckAllOnce(*db, settings);
    // Example: 8 transfers at once and 2 per host give min(8, 5 × 2) = 8 slots.
    const int slots = std::min(settings.parallelTransfers, 5 * settings.transfersPerHost);
    // Integer ceiling before the multiplication: with 8 slots, (50 + 7) / 8 = 7 rounds, times 2.0
    // gives 14 s.
    const double ideal = (50 + slots - 1) / slots * 2.0;
    std::printf("fair: 50 feeds on 5 named hosts answering in 2 s, %d at once, %d per host\n",
                settings.parallelTransfers, settings.transfersPerHost);
    std::printf("  whole check %.3f s, %d failed; ceil(50 / %d) x 2 s = %.0f s; ratio %.3f\n",
                figures.seconds, figures.failed, slots, ideal, figures.seconds / ideal);
}

// First times 900 healthy feeds alone, then the same 900 among 1,000 in which every tenth stalls.
// The inner block releases the first server and database before the second set is served.
void Stalls(const QTemporaryDir& dir, const Options& options) {
    LoopbackFeedsOptions healthyOnly;
    healthyOnly.feeds = 900;
    healthyOnly.itemsPerFeed = options.items;
    healthyOnly.hosts = options.stallHosts;
    double alone = 0;
    {
        LoopbackFeeds feeds(healthyOnly);
        if (!feeds.Listening())
            return;
        const auto db = Subscribed(dir, QStringLiteral("healthy.rdb"), feeds);
        alone = CheckAllOnce(*db, SettingsFor(options, feeds)).seconds;
    }
    LoopbackFeedsOptions served = healthyOnly;
    served.feeds = 1000;
    served.stallEvery = 10;
    // The stalled answer is held 5 s past the stall limit, so the retrieval's limit ends each
    // stalled transfer, not the server.
    served.stallFor = std::chrono::seconds(options.stallSeconds + 5);
    LoopbackFeeds feeds(served);
    if (!feeds.Listening())
        return;
    const auto db = Subscribed(dir, QStringLiteral("stalls.rdb"), feeds);
    const RetrievalSettings settings = SettingsFor(options, feeds);
    // reached is the time of the 900th FeedChecked call of this check.
    const CheckFigures figures = CheckAllOnce(*db, settings, 900);
    std::printf("stalls: 1000 feeds on %d loopback host(s), every tenth accepts and never "
                "answers; stall limit %d s, %d at once (at most %d open)\n",
                options.stallHosts, options.stallSeconds, settings.parallelTransfers,
                settings.parallelTransfers * RetrievalSettings::kCeilingFactor);
    std::printf("  the 900 healthy alone: %.3f s\n", alone);
    // value_or(-1) prints -1, and a negative ratio, when the 900th call never came.
    std::printf("  with the stalled: 900 healthy stored after %.3f s (ratio %.2f), whole check "
                "%.3f s (%.2f stall limits), %d failed, peak transfers %zu\n",
                figures.reached.value_or(-1), figures.reached.value_or(-1) / alone, figures.seconds,
                figures.seconds / options.stallSeconds, figures.failed, figures.peakTransfers);
}

void Steps(const QTemporaryDir& dir, const Options& options) {
    // The idle baseline is the same 1 ms timer over a nested event loop that does nothing for 1000
    // ms.
    const double idleGapMs = LongestLoopGapMs(
        [] {
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        },
        [] {});
    LoopbackFeedsOptions served;
    served.feeds = 1000;
    served.itemsPerFeed = options.items;
    LoopbackFeeds feeds(served);
    if (!feeds.Listening())
        return;
    std::printf("steps: 1000 feeds x %d items on one loopback host; idle loop's longest gap "
                "%.2f ms\n",
                options.items, idleGapMs);
    std::vector<double> gaps;
    // Each run subscribes into a fresh file (steps0.rdb, steps1.rdb, …) against the same server.
    for (int run = 0; run < options.runs; ++run) {
        const auto db = Subscribed(dir, QStringLiteral("steps%1.rdb").arg(run), feeds);
        const RetrievalSettings settings = SettingsFor(options, feeds);
        // Takes the counts accumulated so far, so that later counts start from this check.
        feeds.TakeCounts();
        const CheckFigures first = CheckAllOnce(*db, settings);
        // The database size after the check is the denominator of the log ratio printed next to
        // it.
        const std::uintmax_t database = std::filesystem::file_size(db->Path());
        std::printf("  check %d: %.3f s, %d items, longest gap %.2f ms (%.1f x idle); log at "
                    "most %.1f MB beside a %.1f MB database (%.2f)\n",
                    run + 1, first.seconds, first.stored, first.longestGapMs,
                    first.longestGapMs / idleGapMs, first.largestLog / 1e6, database / 1e6,
                    static_cast<double>(first.largestLog) / static_cast<double>(database));
        gaps.push_back(first.longestGapMs);
        // Only after the first run, a second check on the same database and server. The TakeCounts
        // before and after it bracket its requests, conditional requests and 304 answers.
        if (run == 0) {
            feeds.TakeCounts();
            const CheckFigures second = CheckAllOnce(*db, settings);
            const LoopbackCounts counts = feeds.TakeCounts();
            std::printf("  second check: %.3f s (%.2f of the first), %d requests, %d "
                        "conditional, %d answered 304, %d items stored, longest gap %.2f ms\n",
                        second.seconds, second.seconds / first.seconds, counts.requests,
                        counts.conditional, counts.notModified, second.stored, second.longestGapMs);
        }
    }
    // runs is at least 1, so gaps is never empty. Index size / 2 picks the middle of 3 (index 1),
    // or the upper middle of an even count.
    std::sort(gaps.begin(), gaps.end());
    std::printf("  median longest gap of %zu checks: %.2f ms (%.1f x idle)\n", gaps.size(),
                gaps[gaps.size() / 2], gaps[gaps.size() / 2] / idleGapMs);
}

// Reads the case list and numbers. Each Number call passes 1 as its last argument.
Options ParseOptions(int argc, char** argv) {
    const auto option = [](const char* name, const char* description, const char* value = "") {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  QString::fromLatin1(value));
    };
    const BenchArguments arguments(
        argc, argv, QStringLiteral("How a check of many feeds behaves at scale."),
        {{QStringLiteral("CASE"),
          QStringLiteral("fair, stalls or steps; several may be given, comma-separated "
                         "(default: all).")}},
        {option("items", "Items per feed (default 20).", "N"),
         option("parallel", "Transfers at once (default: the program's).", "N"),
         option("per-host", "Transfers at once to one HTTP/1.1 host (default: the program's).",
                "N"),
         option("stall-s", "Stall limit of a transfer (default 15).", "S"),
         option("stall-hosts", "Loopback hosts of the stalls case (default 1).", "N"),
         option("runs", "Checks of the steps case (default 3).", "N")});
    Options options;
    if (!arguments.Text(0).isEmpty()) {
        options.cases.clear();
        // Names are kept in the order given, and duplicates are kept too, so a case named twice
        // runs twice.
        for (const QString& name : arguments.Text(0).split(u',')) {
            // An unknown name is passed to Refuse.
            if (name != u"fair" && name != u"stalls" && name != u"steps")
                arguments.Refuse(QStringLiteral("unknown case \"%1\"").arg(name));
            options.cases.push_back(name);
        }
    }
    options.items = arguments.Number(QStringLiteral("items"), options.items, 1);
    // Zero is the default here, so SettingsFor leaves the program's own limits in place.
    options.parallel = arguments.Number(QStringLiteral("parallel"), 0, 1);
    options.perHost = arguments.Number(QStringLiteral("per-host"), 0, 1);
    options.stallSeconds = arguments.Number(QStringLiteral("stall-s"), options.stallSeconds, 1);
    options.stallHosts = arguments.Number(QStringLiteral("stall-hosts"), 1, 1);
    options.runs = arguments.Number(QStringLiteral("runs"), options.runs, 1);
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // A client that gives up on a stalled feed closes its end; writing to it must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    const Options options = ParseOptions(argc, argv);
    LoadLanguageLibrary(QCoreApplication::applicationDirPath(), QStringLiteral("ENU"));
    // One temporary directory holds every case's databases.
    QTemporaryDir dir;
    // Cases run in the order listed. Any name other than fair or stalls goes to Steps, since
    // ParseOptions has checked the names.
    for (const QString& name : options.cases) {
        if (name == u"fair")
            Fair(dir, options);
        else if (name == u"stalls")
            Stalls(dir, options);
        else
            Steps(dir, options);
    }
    return 0;
}
