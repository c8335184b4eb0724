// Retrieval figures, each beside a baseline measured in the same run:
//  1. parsing and storing a 10,000-item RSS document through the parse worker, beside inserting
//     the same rows with one prepared statement in one transaction (the limit);
//  2. check-all of many feeds of 20 items served on loopback, start to idle, beside newsboat's
//     "reload" of the same addresses with 1, 8 and 32 reload threads when it is installed.
//     The servers count what they receive: requests, conditional ones, "304 Not Modified"
//     answers, and the most requests they were serving at once.
// The cases measured for the record:
//   retrieval_bench --items 0 --feeds 500 --hosts 101 --delay-ms 200
//   retrieval_bench --items 0 --feeds 500 --hosts 1 --delay-ms 200
//   retrieval_bench --items 0 --feeds 100 --named --delay-ms 200          (HTTP/1.1, per-host
//   retrieval_bench --items 0 --feeds 100 --named --tls --delay-ms 200    limits; HTTP/2)
//   retrieval_bench --items 0 --feeds 1000 --hosts 101 --stall-every 10
//   retrieval_bench --items 0 --feeds 200 --hosts 1 --delay-ms 200 --second-run
// --named gives the hosts names that are not this machine's ("feeds.test"), mapped to their
// loopback addresses inside our client only, so the per-host limits apply; newsboat, which
// cannot be told such names, fetches the same servers by address. --tls puts nginx (HTTPS,
// HTTP/2) in front of the one named host; newsboat then fetches the plain-HTTP server behind
// it, which can only flatter newsboat. Run with --help for every option.
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/bench_arguments.h"
#include "support/loopback_feeds.h"
#include "support/tls_front.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds up the new items reported across FeedChecked calls; ParseAndStore's wait loop ends only
// once `stored` is above zero. Every failure goes to stderr.
struct Silent : RetrievalObserver {
    void FeedChecked(int, int newItems, bool) override { stored += newItems; }
    void DownloadFailed(int feedId, const QString& reason) override {
        std::fprintf(stderr, "feed %d failed: %s\n", feedId, qPrintable(reason));
    }
    int stored = 0;
};

// Times two ways of storing the same rows, each in a database file of its own under `dir`: the
// limit, and then the program's parse worker. The limit's database is closed at the end of its
// block before the second one is opened.
void ParseAndStore(const QTemporaryDir& dir, int items) {
    const std::string document = BenchFeedDocument(items, 0);

    // The limit: the same rows, one prepared statement, one transaction.
    double limitSeconds = 0;
    {
        TSQLiteDatabase db(dir.filePath("limit.rdb").toStdString());
        PrepareDatabase(db);
        // Prepared once, outside the timed span, so only binding, stepping and resetting are
        // measured.
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db.Handle(),
                           "INSERT INTO items (feed_id, timestamp, title, link, description, "
                           "author, category, comments, source_text, source_url, item_color, "
                           "read) VALUES (1, ?, ?, ?, ?, 'Reporter', 'World', '', '', '', 0, 0)",
                           -1, &raw, nullptr);
        // Declared after `db`, so it is destroyed first: the statement is finalized before the
        // connection goes away.
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(raw,
                                                                                &sqlite3_finalize);
        // The clock starts after preparation and covers BEGIN through COMMIT, so all rows are
        // timed as a single transaction.
        const auto start = Clock::now();
        db.Execute("BEGIN");
        for (int i = 0; i < items; ++i) {
            const std::string n = "0-" + std::to_string(i);
            const std::string title = "Headline number " + n;
            const std::string link = "https://example.org/" + n;
            const std::string text = "A description of a few sentences for item " + n +
                                     ", long enough to look like a real summary with "
                                     "<b>markup</b> in it.";
            // SQLITE_STATIC means the strings are not copied. The literal lives for the whole run;
            // title, link and text live until after the step of this iteration. Every parameter is
            // bound again before the next step.
            sqlite3_bind_text(raw, 1, "2005-01-05 08:04:09", -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 2, title.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 3, link.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 4, text.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(raw);
            // Reset makes the statement ready to step again. Bound values are kept through a
            // reset, and the next iteration replaces all four.
            sqlite3_reset(raw);
        }
        db.Execute("COMMIT");
        limitSeconds = SecondsSince(start);
    }

    TSQLiteDatabase db(dir.filePath("parse.rdb").toStdString());
    PrepareDatabase(db);
    // The generated document goes into feed 1's xml_source column; feed 1 is the feed that
    // EnqueueParse(1) names below.
    db.Execute("UPDATE feeds SET xml_source=? WHERE feed_id=1", {document});
    Silent observer;
    FeedRetrieval retrieval(db, observer, RetrievalSettings{});
    const auto start = Clock::now();
    retrieval.EnqueueParse(1);
    retrieval.Start();
    // Events are pumped for up to 5 ms at a time so that the observer's calls get delivered. The
    // loop ends once some items have been reported and the parse queue is empty.
    while (observer.stored == 0 || !retrieval.ParseQueue().Empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double parseSeconds = SecondsSince(start);
    // The second time also covers everything the retrieval does after the parse, until it is idle.
    // That is why the withFolders figure is always at least the parse figure.
    retrieval.WaitUntilIdle();
    const double withFoldersSeconds = SecondsSince(start);
    retrieval.Stop();

    std::printf("Parse and store %d items: %.3f s, %.0f items/s\n", observer.stored, parseSeconds,
                observer.stored / parseSeconds);
    std::printf("  limit (one prepared insert, one transaction): %.3f s, %.0f rows/s\n",
                limitSeconds, items / limitSeconds);
    // Limit time over parse time: 1.0 means as fast as the limit. With a limit of 0.4 s and a
    // parse of 0.8 s it prints 0.50.
    std::printf("  ratio to the limit: %.2f\n", limitSeconds / parseSeconds);
    std::printf("  until the folder worker has also taken every item: %.3f s\n",
                withFoldersSeconds);
}

// Defaults match ParseOptions' help text. A zero in hosts or the transfer fields means the
// program's own choice.
struct Options {
    int items = 10000;
    int feeds = 500;
    /// 0: as many hosts as feeds, at most kDefaultHosts.
    int hosts = 0;
    int delayMs = 0;
    bool named = false;
    bool tls = false;
    bool secondRun = false;
    int stallEvery = 0;
    int stallLimitSeconds = 15;
    /// 0: the program's own numbers of transfers at once, in all and to one host.
    int transfers = 0;
    int transfersPerHost = 0;
    int streamsPerHost = 0;
    // Each entry is one newsboat run with that many reload threads. ParseOptions removes zeros, so
    // an empty list skips newsboat.
    std::vector<int> newsboatThreads{1, 8, 32};
};

// A prime, so that every Nth feed stalling never means every feed of some hosts stalls.
constexpr int kDefaultHosts = 101;
// Items served per feed. Expected items are (feeds − stalled feeds) × 20; 500 feeds with none
// stalling gives 10,000.
constexpr int kItemsPerFeed = 20;

// Measures, from `start`, the time until the first feed reports new items. It prints only the
// first three failures of a run, and none when stalls are expected. checkOurs resets all of this
// before each run.
struct Watcher : RetrievalObserver {
    void FeedChecked(int, int newItems, bool) override {
        if (newItems > 0 && !firstItemSeconds)
            firstItemSeconds = SecondsSince(start);
    }
    void DownloadFailed(int feedId, const QString& reason) override {
        if (++failures <= 3 && !quietFailures)
            std::fprintf(stderr, "feed %d failed: %s\n", feedId, qPrintable(reason));
    }
    Clock::time_point start;
    std::optional<double> firstItemSeconds;
    int failures = 0;
    bool quietFailures = false;
};

// One row of the printed table. `failures` stays −1 for newsboat runs, whose failures are not
// counted; PrintRuns shows the exit status instead.
struct Run {
    std::string name;
    double seconds = 0;
    int items = 0;
    LoopbackCounts counts;
    std::optional<double> firstItemSeconds;
    int failures = -1;
    int exitCode = 0;
};

// The table name is pasted into the SQL text, so only the literal names used in this file are
// passed.
int ItemCount(TSQLiteDatabase& db, const char* table) {
    return db.Query(std::string("SELECT COUNT(*) FROM ") + table).IntegerField(0);
}

// The items in newsboat's cache; 0 before it exists.
int ItemCount(const QString& newsboatCache) {
    // Before newsboat's first run on a cache the file does not exist, so the count is zero.
    if (!QFile::exists(newsboatCache))
        return 0;
    try {
        // The cache is opened read-only. Any exception becomes 0, so the run is still reported and
        // the bench goes on.
        TSQLiteDatabase store(newsboatCache.toStdString(), DatabaseAccess::ReadOnly);
        return ItemCount(store, "rss_item");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cannot count newsboat's items: %s\n", failure.what());
        return 0;
    }
}

// Writes a config for this thread count, runs `newsboat -x reload` on the URL file until it exits,
// and reports the time, server counts, exit code and the rise in cached items. It returns nullopt
// only when the config cannot be written.
std::optional<Run> RunNewsboat(const QString& newsboat, const QTemporaryDir& dir,
                               const QString& urls, LoopbackFeeds& servers, int threads,
                               int timeoutSeconds, const QString& cache, const std::string& name) {
    const QString configPath = dir.filePath(QStringLiteral("newsboat-config-%1").arg(threads));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return std::nullopt;
    config.write(QStringLiteral("reload-threads %1\n").arg(threads).toUtf8());
    // A download-timeout line is written only when a timeout is passed; with 0, newsboat keeps its
    // own limit.
    if (timeoutSeconds > 0)
        config.write(QStringLiteral("download-timeout %1\n").arg(timeoutSeconds).toUtf8());
    config.close();

    // Loopback stays loopback whatever proxy the environment names; its files stay in `dir`.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), dir.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    // Counting before the run lets a second run on the same cache report only the items it added.
    // TakeCounts here discards whatever earlier runs left in the counters.
    const int before = ItemCount(cache);
    servers.TakeCounts();
    Run run;
    run.name = name;
    const auto start = Clock::now();
    process.start(newsboat, {"-x", "reload", "-u", urls, "-c", cache, "-C", configPath});
    // A timeout of −1 means no timeout: the bench waits as long as newsboat runs.
    process.waitForFinished(-1);
    run.seconds = SecondsSince(start);
    run.counts = servers.TakeCounts();
    run.exitCode = process.exitCode();
    run.items = ItemCount(cache) - before;
    return run;
}

// The "failed" column shows our failure count. For newsboat it shows "-" on exit code 0 and
// "exit!" otherwise.
void PrintRuns(const std::vector<Run>& runs) {
    std::printf("  %-34s %9s %7s %8s %6s %6s %5s %7s %8s\n", "client", "wall s", "items",
                "requests", "cond.", "304", "peak", "failed", "1st item");
    for (const Run& run : runs) {
        std::printf("  %-34s %9.3f %7d %8d %6d %6d %5d ", run.name.c_str(), run.seconds, run.items,
                    run.counts.requests, run.counts.conditional, run.counts.notModified,
                    run.counts.peakInFlight);
        if (run.failures >= 0)
            std::printf("%7d ", run.failures);
        else
            std::printf("%7s ", run.exitCode == 0 ? "-" : "exit!");
        if (run.firstItemSeconds)
            std::printf("%7.3fs\n", *run.firstItemSeconds);
        else
            std::printf("%8s\n", "-");
    }
}

// Serves the feeds on loopback and checks them all with our retrieval, once or twice. It then runs
// newsboat once per thread count on the same servers and prints the table and the ratios.
void CheckAll(const QTemporaryDir& dir, const Options& options) {
    if (options.feeds <= 0)
        return;
    LoopbackFeedsOptions served;
    served.feeds = options.feeds;
    served.itemsPerFeed = kItemsPerFeed;
    // With no --hosts, the feeds are spread over min(feeds, 101) hosts: 50 feeds give 50 hosts,
    // 500 feeds give 101.
    served.hosts = options.hosts > 0 ? options.hosts : std::min(options.feeds, kDefaultHosts);
    served.delay = milliseconds(options.delayMs);
    served.stallEvery = options.stallEvery;
    // Well after either client gives up.
    served.stallFor = std::chrono::seconds(options.stallLimitSeconds + 5);
    // TLS needs named hosts, so --tls turns naming on even without --named.
    served.named = options.named || options.tls;
    LoopbackFeeds servers(served);
    // If the servers could not listen, nothing is measured and nothing is printed.
    if (!servers.Listening())
        return;
    std::unique_ptr<TlsFront> front;
    if (options.tls) {
        // Under --tls ParseOptions has set hosts to 1. The front takes host 0's name and the
        // address numbered served.hosts, and forwards to host 0's address at the servers' port.
        front = std::make_unique<TlsFront>(
            dir.path(), servers.Name(0), LoopbackFeeds::Address(served.hosts),
            LoopbackFeeds::Address(0) + ":" + std::to_string(servers.Port()), true);
        if (!front->Error().isEmpty()) {
            std::fprintf(stderr, "no TLS front: %s\n", qPrintable(front->Error()));
            return;
        }
    }
    // The URL our client is given for a feed: through the TLS front when there is one, otherwise
    // the servers' own URL.
    const auto ourUrl = [&](int feed) {
        return front ? front->Url("/feed/" + std::to_string(feed) + ".xml") : servers.Url(feed);
    };
    // Counted up front because stalled feeds deliver no items. They are left out of the expected
    // total and silence the Watcher's failure messages.
    int stalledFeeds = 0;
    for (int i = 0; i < options.feeds; ++i)
        stalledFeeds += servers.Stalls(i) ? 1 : 0;

    TSQLiteDatabase db(dir.filePath("checkall.rdb").toStdString());
    PrepareDatabase(db);
    // Clears the feed PrepareDatabase made, so that only the loopback feeds added below are
    // checked.
    db.Execute("DELETE FROM feeds");
    {
        // All the feeds are added in one transaction.
        TransactionGuard transaction(db);
        for (int i = 0; i < options.feeds; ++i) {
            NewFeed feed;
            feed.xmlUrl = ourUrl(i);
            AddFeed(db, feed);
        }
        transaction.commit();
    }
    // Only options given as positive numbers override the program's settings; the rest keep their
    // defaults.
    RetrievalSettings settings;
    if (options.transfers > 0)
        settings.parallelTransfers = options.transfers;
    if (options.transfersPerHost > 0)
        settings.transfersPerHost = options.transfersPerHost;
    if (options.streamsPerHost > 0)
        settings.streamsPerHost = options.streamsPerHost;
    settings.stallTimeout = std::chrono::seconds(options.stallLimitSeconds);
    settings.resolve = servers.ResolveEntries();
    if (front) {
        // Under TLS the servers' resolve entries are replaced by the front's single entry, and its
        // certificate file is trusted.
        settings.resolve = {front->ResolveEntry()};
        settings.certificateAuthorities = front->CertificateFile();
    }
    Watcher watcher;
    watcher.quietFailures = stalledFeeds > 0;
    FeedRetrieval retrieval(db, watcher, settings);

    std::printf("\ncheck-all of %d feeds x %d items on %d loopback host(s)%s%s", options.feeds,
                kItemsPerFeed, served.hosts, served.named ? " under names" : "",
                front ? ", ours over HTTPS and HTTP/2 (nginx)" : "");
    if (options.delayMs > 0)
        std::printf(", every answer delayed %d ms", options.delayMs);
    if (stalledFeeds > 0)
        std::printf(", %d feeds stalling (one in %d)", stalledFeeds, options.stallEvery);
    // The most open transfers is parallelTransfers × kCeilingFactor; the printed text separates
    // these from the transfers at once.
    std::printf("\n  expected items: %d; ours runs up to %d transfers at once (quiet ones not "
                "counted, at most %d open), %d to one HTTP/1.1 host, %d to an HTTP/2 one\n",
                (options.feeds - stalledFeeds) * kItemsPerFeed, settings.parallelTransfers,
                settings.parallelTransfers * RetrievalSettings::kCeilingFactor,
                settings.transfersPerHost, settings.streamsPerHost);
    if (stalledFeeds > 0)
        std::printf("  limits in force: %d s without data and %lld s a transfer (ours); "
                    "newsboat's download-timeout %d s\n",
                    options.stallLimitSeconds,
                    static_cast<long long>(settings.totalTimeout.count() / 1000),
                    options.stallLimitSeconds);

    std::vector<Run> runs;
    bool started = false;
    // Each call measures one full check from queueing to idle. The retrieval is started only on
    // the first call, after the check is queued and with scheduling switched off; a second call
    // reuses it.
    const auto checkOurs = [&](const std::string& name) {
        // Discards the server counts from before, so the run's counts cover this check only.
        servers.TakeCounts();
        const int before = ItemCount(db, "items");
        watcher.failures = 0;
        watcher.firstItemSeconds.reset();
        watcher.start = Clock::now();
        retrieval.CheckAllFeeds();
        if (!started) {
            retrieval.SetSchedulingActive(false);
            retrieval.Start();
            started = true;
        }
        retrieval.WaitUntilIdle();
        Run run;
        run.name = name;
        run.seconds = SecondsSince(watcher.start);
        run.counts = servers.TakeCounts();
        run.items = ItemCount(db, "items") - before;
        run.firstItemSeconds = watcher.firstItemSeconds;
        run.failures = watcher.failures;
        runs.push_back(run);
    };
    checkOurs("ours");
    // A copy, because later push_back calls may reallocate `runs` and would leave a reference
    // dangling.
    const Run ours = runs.back();
    if (options.secondRun)
        checkOurs("ours, second run");
    // Our retrieval is stopped before any newsboat run begins.
    retrieval.Stop();

    const QString newsboat = QStandardPaths::findExecutable(QStringLiteral("newsboat"));
    std::optional<Run> bestPeer;
    std::optional<Run> lastPeer;
    std::optional<double> lastPeerFirstRun;
    if (newsboat.isEmpty()) {
        std::printf("  newsboat not installed: no comparison\n");
    } else if (!options.newsboatThreads.empty()) {
        QFile urls(dir.filePath("urls"));
        urls.open(QIODevice::WriteOnly);
        for (int i = 0; i < options.feeds; ++i)
            urls.write((servers.AddressUrl(i) + "\n").c_str());
        urls.close();
        // 0: newsboat's own limit.
        const int timeout = stalledFeeds > 0 ? options.stallLimitSeconds : 0;
        for (const int threads : options.newsboatThreads) {
            // A cache of its own for each run, so each downloads everything.
            const QString cache = dir.filePath(QStringLiteral("newsboat-%1.db").arg(threads));
            const std::string name =
                "newsboat, " + std::to_string(threads) + " thread" + (threads == 1 ? "" : "s");
            const std::optional<Run> run =
                RunNewsboat(newsboat, dir, urls.fileName(), servers, threads, timeout, cache, name);
            if (!run)
                continue;
            runs.push_back(*run);
            lastPeerFirstRun = run->seconds;
            // Only runs that exited with 0 can be the best peer.
            if (run->exitCode == 0 && (!bestPeer || run->seconds < bestPeer->seconds))
                bestPeer = run;
            // Only the last thread count is run a second time, on the same cache, so that run
            // finds its earlier downloads.
            if (options.secondRun && threads == options.newsboatThreads.back()) {
                lastPeer = RunNewsboat(newsboat, dir, urls.fileName(), servers, threads, timeout,
                                       cache, name + ", second run");
                if (lastPeer)
                    runs.push_back(*lastPeer);
            }
        }
    }

    PrintRuns(runs);
    if (bestPeer)
        std::printf("  ratio ours / newsboat's best (%s): %.2f\n", bestPeer->name.c_str(),
                    ours.seconds / bestPeer->seconds);
    if (options.secondRun) {
        // runs[1] is our second run: checkOurs pushed it right after the first, before any
        // newsboat run.
        const Run& second = runs[1];
        std::printf("  ours, second run / first run: %.3f; %d of %d requests conditional, %d "
                    "answered 304\n",
                    second.seconds / ours.seconds, second.counts.conditional,
                    second.counts.requests, second.counts.notModified);
        if (lastPeer && lastPeerFirstRun)
            std::printf("  newsboat, second run / first run: %.3f\n",
                        lastPeer->seconds / *lastPeerFirstRun);
    }
    if (stalledFeeds > 0) {
        const double limit = options.stallLimitSeconds;
        // The time the stalls would take one after another. For example, 1,000 feeds with
        // --stall-every 10 at 15 s each gives 100 × 15 = 1500 s.
        std::printf("  stalled feeds' limits one after another: %.0f s\n", stalledFeeds * limit);
        // Near 1 means the stalls overlapped and the whole check took about one stall limit.
        std::printf("  ours, whole check / one stall limit: %.2f\n", ours.seconds / limit);
    }
}

// Reads the options into Options and refuses combinations that cannot be served.
Options ParseOptions(int argc, char** argv) {
    const auto option = [](const char* name, const char* description, const char* value = "") {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  QString::fromLatin1(value));
    };
    const BenchArguments arguments(
        argc, argv,
        QStringLiteral("Parsing and storing a large document, and check-all of many feeds on "
                       "loopback beside newsboat."),
        {},
        {option("items", "Items of the parse-and-store document (default 10000; 0: skip).", "N"),
         option("feeds", "Feeds checked on loopback (default 500; 0: skip).", "N"),
         option("hosts",
                "Loopback hosts the feeds are spread over (default: as many as feeds, "
                "at most 101).",
                "N"),
         option("named", "Hosts under names that are not this machine's: per-host limits apply."),
         option("tls", "Ours over HTTPS and HTTP/2 through nginx, on one named host."),
         option("delay-ms", "Delay before every answer (default 0).", "MS"),
         option("second-run", "Check every feed again right after (conditional requests)."),
         option("stall-every", "Every Nth feed stalls (default: none).", "N"),
         option("stall-limit-s", "The clients' limit for a stalled transfer (default 15).", "S"),
         option("newsboat-threads",
                "newsboat's reload threads, one run each (default 1,8,32; "
                "0: no newsboat).",
                "LIST"),
         option("transfers", "Our transfers at once (default: the program's).", "N"),
         option("transfers-per-host",
                "Our transfers at once to one HTTP/1.1 host (default: the "
                "program's).",
                "N"),
         option("streams-per-host",
                "Our transfers at once to one HTTP/2 host (default: the "
                "program's).",
                "N")});
    Options options;
    options.items = arguments.Number(QStringLiteral("items"), options.items, 0);
    options.feeds = arguments.Number(QStringLiteral("feeds"), options.feeds, 0);
    options.hosts = arguments.Number(QStringLiteral("hosts"), options.hosts, 1);
    options.named = arguments.IsSet(QStringLiteral("named"));
    options.tls = arguments.IsSet(QStringLiteral("tls"));
    options.delayMs = arguments.Number(QStringLiteral("delay-ms"), 0, 0);
    options.secondRun = arguments.IsSet(QStringLiteral("second-run"));
    options.stallEvery = arguments.Number(QStringLiteral("stall-every"), 0, 1);
    options.stallLimitSeconds =
        arguments.Number(QStringLiteral("stall-limit-s"), options.stallLimitSeconds, 1);
    options.transfers = arguments.Number(QStringLiteral("transfers"), 0, 1);
    options.transfersPerHost = arguments.Number(QStringLiteral("transfers-per-host"), 0, 1);
    options.streamsPerHost = arguments.Number(QStringLiteral("streams-per-host"), 0, 1);
    options.newsboatThreads =
        arguments.Numbers(QStringLiteral("newsboat-threads"), options.newsboatThreads, 0);
    // Drops zeros, so "--newsboat-threads 0" leaves an empty list and skips newsboat.
    std::erase(options.newsboatThreads, 0);
    // 250 × 250 = 62,500 hosts at most.
    if (options.hosts > 250 * 250)
        arguments.Refuse(QStringLiteral("--hosts: at most 62500"));
    if (options.tls && options.hosts > 1)
        arguments.Refuse(QStringLiteral("--tls serves one host"));
    // This also replaces the default 0 with 1, so --tls serves a single host.
    if (options.tls)
        options.hosts = 1;
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // A client that gives up on a stalled feed closes its end; writing to it must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    const Options options = ParseOptions(argc, argv);
    LoadLanguageLibrary(QCoreApplication::applicationDirPath(), QStringLiteral("ENU"));
    QTemporaryDir dir;
    // --items 0 skips the parse; CheckAll returns by itself when --feeds is 0.
    if (options.items > 0)
        ParseAndStore(dir, options.items);
    CheckAll(dir, options);
    return 0;
}
