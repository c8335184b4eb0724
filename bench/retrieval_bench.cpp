// Retrieval figures, each beside a baseline measured in the same run:
//  1. parsing and storing a 10,000-item RSS document through the parse worker, beside inserting
//     the same rows with one prepared statement in one transaction (the limit);
//  2. check-all of 500 feeds of 20 items served on loopback, start to idle, beside `newsboat`'s
//     "reload" of the same addresses with 1 and with 8 reload threads when it is installed.
//     The feeds are spread over many hosts (one server per loopback address), as a real list of
//     subscriptions is, so a limit on transfers per host does not turn into one on all of them.
//     The servers count what they receive: requests, conditional ones, "304 Not Modified"
//     answers, and the most requests they were serving at once.
// Modes (combine freely):
//   --delay-ms N      every answer waits N ms first, as a far-away server's does;
//   --second-run      every client checks again right after its first run: the servers send
//                     ETag and Last-Modified and answer 304 to a request that matches them;
//   --stall-every N   every Nth feed stalls (alternately: headers then nothing, or no answer at
//                     all) until the client gives up; the clients' stall limit is lowered to
//                     --stall-limit-s to keep the run short.
// Usage: retrieval_bench [--items N] [--feeds N] [--hosts N] [--delay-ms N] [--second-run]
//                        [--stall-every N] [--stall-limit-s S] [--newsboat-threads 1,8|none]
//                        [--transfers N] [--transfers-per-host N] [ITEMS [FEEDS]]
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Document(int items, int seed) {
    std::string rss = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                      "<title>Bench feed " +
                      std::to_string(seed) +
                      "</title>"
                      "<link>https://example.org/</link><description>Bench</description>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(seed) + "-" + std::to_string(i);
        rss += "<item><title>Headline number " + n + "</title><link>https://example.org/" + n +
               "</link><description>A description of a few sentences for item " + n +
               ", long enough to look like a real summary with &lt;b&gt;markup&lt;/b&gt; in "
               "it.</description><author>Reporter</author><category>World</category>"
               "<pubDate>Wed, 05 Jan 2005 08:04:09 GMT</pubDate></item>\n";
    }
    return rss + "</channel></rss>\n";
}

struct Silent : RetrievalObserver {
    void FeedChecked(int, int newItems, bool) override { stored += newItems; }
    void DownloadFailed(int feedId, const QString& reason) override {
        std::fprintf(stderr, "feed %d failed: %s\n", feedId, qPrintable(reason));
    }
    int stored = 0;
};

void ParseAndStore(const QTemporaryDir& dir, int items) {
    const std::string document = Document(items, 0);

    // The limit: the same rows, one prepared statement, one transaction.
    double limitSeconds = 0;
    {
        TSQLiteDatabase db(dir.filePath("limit.rdb").toStdString());
        PrepareDatabase(db);
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db.Handle(),
                           "INSERT INTO items (feed_id, timestamp, title, link, description, "
                           "author, category, comments, source_text, source_url, item_color, "
                           "read) VALUES (1, ?, ?, ?, ?, 'Reporter', 'World', '', '', '', 0, 0)",
                           -1, &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(raw,
                                                                                &sqlite3_finalize);
        const auto start = Clock::now();
        db.Execute("BEGIN");
        for (int i = 0; i < items; ++i) {
            const std::string n = "0-" + std::to_string(i);
            const std::string title = "Headline number " + n;
            const std::string link = "https://example.org/" + n;
            const std::string text = "A description of a few sentences for item " + n +
                                     ", long enough to look like a real summary with "
                                     "<b>markup</b> in it.";
            sqlite3_bind_text(raw, 1, "2005-01-05 08:04:09", -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 2, title.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 3, link.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 4, text.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(raw);
            sqlite3_reset(raw);
        }
        db.Execute("COMMIT");
        limitSeconds = SecondsSince(start);
    }

    TSQLiteDatabase db(dir.filePath("parse.rdb").toStdString());
    PrepareDatabase(db);
    db.Execute("UPDATE feeds SET xml_source=? WHERE feed_id=1", {document});
    Silent observer;
    FeedRetrieval retrieval(db, observer, RetrievalSettings{});
    const auto start = Clock::now();
    retrieval.EnqueueParse(1);
    retrieval.Start();
    while (observer.stored == 0 || !retrieval.ParseQueue().Empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double parseSeconds = SecondsSince(start);
    retrieval.WaitUntilIdle();
    const double withFoldersSeconds = SecondsSince(start);
    retrieval.Stop();

    std::printf("Parse and store %d items: %.3f s, %.0f items/s\n", observer.stored, parseSeconds,
                observer.stored / parseSeconds);
    std::printf("  limit (one prepared insert, one transaction): %.3f s, %.0f rows/s\n",
                limitSeconds, items / limitSeconds);
    std::printf("  ratio to the limit: %.2f\n", limitSeconds / parseSeconds);
    std::printf("  until the folder worker has also taken every item: %.3f s\n",
                withFoldersSeconds);
}

struct Options {
    int items = 10000;
    int feeds = 500;
    /// 0: as many hosts as feeds, at most kDefaultHosts.
    int hosts = 0;
    int delayMs = 0;
    bool secondRun = false;
    int stallEvery = 0;
    int stallLimitSeconds = 5;
    /// 0: the program's own numbers of transfers at once, in all and to one host.
    int transfers = 0;
    int transfersPerHost = 0;
    std::vector<int> newsboatThreads{1, 8};
};

// A prime, so that every Nth feed stalling never means every feed of some hosts stalls.
constexpr int kDefaultHosts = 101;
constexpr int kItemsPerFeed = 20;
// Far more than any client here runs at once, so the servers are never what makes one wait.
constexpr std::size_t kServerThreads = 512;
const char* const kLastModified = "Wed, 05 Jan 2005 08:04:09 GMT";

struct ServerCounts {
    int requests = 0;
    int conditional = 0;
    int notModified = 0;
    int stalled = 0;
    int peakInFlight = 0;
};

// Every host's server hands its connections to the one pool the bench owns.
class SharedQueue final : public httplib::TaskQueue {
public:
    explicit SharedQueue(httplib::ThreadPool& pool) : m_pool(pool) {}
    void enqueue(std::function<void()> task) override { m_pool.enqueue(std::move(task)); }
    // The pool outlives every server and is shut down once, after all of them have stopped.
    void shutdown() override {}

private:
    httplib::ThreadPool& m_pool;
};

/// The feeds, served by one server per loopback address 127.77.x.y on one port.
class FeedServers {
public:
    FeedServers(const Options& options, int hosts) : m_options(options), m_hosts(hosts) {
        for (int i = 0; i < options.feeds; ++i)
            m_documents.push_back(Document(kItemsPerFeed, i + 1));
        m_stallLimit = std::chrono::seconds(options.stallLimitSeconds);
        for (int host = 0; host < hosts && m_listening; ++host) {
            auto server = std::make_unique<httplib::Server>();
            // httplib owns and deletes the queue it is given.
            server->new_task_queue = [this] {
                return new SharedQueue(m_pool);
            };
            server->Get(R"(/feed/(\d{1,7})\.xml)",
                        [this](const httplib::Request& request, httplib::Response& response) {
                            Serve(request, response);
                        });
            if (host == 0) {
                m_port = server->bind_to_any_port(Address(host));
                m_listening = m_port > 0;
            } else {
                m_listening = server->bind_to_port(Address(host), m_port);
            }
            if (!m_listening) {
                std::fprintf(stderr, "cannot listen on %s:%d\n", Address(host).c_str(), m_port);
                break;
            }
            httplib::Server& bound = *server;
            m_servers.push_back(std::move(server));
            m_listeners.emplace_back([&bound] { bound.listen_after_bind(); });
        }
        // stop() does nothing to a server that is not running yet.
        for (const auto& server : m_servers) {
            while (!server->is_running())
                std::this_thread::sleep_for(milliseconds(1));
        }
    }
    ~FeedServers() {
        m_stopping = true;
        for (const auto& server : m_servers)
            server->stop();
        for (std::thread& listener : m_listeners)
            listener.join();
        m_pool.shutdown();
    }
    FeedServers(const FeedServers&) = delete;
    FeedServers& operator=(const FeedServers&) = delete;

    [[nodiscard]] bool Listening() const { return m_listening; }
    [[nodiscard]] bool Stalls(int feed) const {
        return m_options.stallEvery > 0 && feed % m_options.stallEvery == 0;
    }
    [[nodiscard]] std::string Url(int feed) const {
        return "http://" + Address(feed % m_hosts) + ":" + std::to_string(m_port) + "/feed/" +
               std::to_string(feed) + ".xml";
    }
    /// What was received since the last call.
    ServerCounts TakeCounts() {
        ServerCounts counts;
        counts.requests = m_requests.exchange(0);
        counts.conditional = m_conditional.exchange(0);
        counts.notModified = m_notModified.exchange(0);
        counts.stalled = m_stalled.exchange(0);
        counts.peakInFlight = m_peak.exchange(m_inFlight.load());
        return counts;
    }

private:
    static std::string Address(int host) {
        return "127.77." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 1);
    }
    static std::string ETag(int feed) { return "\"feed-" + std::to_string(feed) + "-v1\""; }

    // Waits, or less when the servers are stopping.
    void Hold(milliseconds wait) const {
        const auto until = Clock::now() + wait;
        while (!m_stopping && Clock::now() < until)
            std::this_thread::sleep_for(
                std::min<Clock::duration>(milliseconds(20), until - Clock::now()));
    }

    // Silent until well after the client has given up. The client cannot give up sooner than
    // its limit after sending, so the request stops counting as served a little before that
    // (a quarter of a second: on a busy machine the request can reach us that much later):
    // the peak then counts the stalls the client is really waiting for.
    void Stall(std::atomic<bool>& counted) {
        Hold(m_stallLimit - milliseconds(250));
        if (counted.exchange(false))
            --m_inFlight;
        Hold(milliseconds(600));
    }

    void Enter() {
        const int now = ++m_inFlight;
        int peak = m_peak.load();
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
    }

    // By the rules for If-None-Match first, If-Modified-Since only without it.
    static bool Unchanged(const httplib::Request& request, const std::string& etag) {
        if (request.has_header("If-None-Match")) {
            const QStringList tags =
                QString::fromStdString(request.get_header_value("If-None-Match")).split(',');
            return std::any_of(tags.begin(), tags.end(), [&etag](const QString& tag) {
                QString candidate = tag.trimmed();
                if (candidate.startsWith(QStringLiteral("W/")))
                    candidate.remove(0, 2);
                return candidate == QStringLiteral("*") || candidate.toStdString() == etag;
            });
        }
        if (request.has_header("If-Modified-Since")) {
            const QDateTime since = QDateTime::fromString(
                QString::fromStdString(request.get_header_value("If-Modified-Since")),
                Qt::RFC2822Date);
            return since.isValid() &&
                   since >=
                       QDateTime::fromString(QString::fromLatin1(kLastModified), Qt::RFC2822Date);
        }
        return false;
    }

    void Serve(const httplib::Request& request, httplib::Response& response) {
        ++m_requests;
        Enter();
        bool leftInFlight = false;
        const auto leave = qScopeGuard([this, &leftInFlight] {
            if (!leftInFlight)
                --m_inFlight;
        });
        const int feed = std::stoi(request.matches[1].str());
        if (feed >= m_options.feeds) {
            response.status = 404;
            return;
        }
        const bool conditional =
            request.has_header("If-None-Match") || request.has_header("If-Modified-Since");
        if (conditional)
            ++m_conditional;
        if (Stalls(feed)) {
            ++m_stalled;
            leftInFlight = true;
            if ((feed / m_options.stallEvery) % 2 == 0) {
                // Headers, then silence: the provider runs after this handler has returned,
                // or never when the headers could not be sent.
                auto counted = std::make_shared<std::atomic<bool>>(true);
                response.set_chunked_content_provider(
                    "application/rss+xml",
                    [this, counted](std::size_t, httplib::DataSink&) {
                        Stall(*counted);
                        return false;
                    },
                    [this, counted](bool) {
                        if (counted->exchange(false))
                            --m_inFlight;
                    });
            } else {
                std::atomic<bool> counted{true};
                Stall(counted);
                response.status = 504;
            }
            return;
        }
        Hold(milliseconds(m_options.delayMs));
        const std::string etag = ETag(feed);
        response.set_header("ETag", etag);
        response.set_header("Last-Modified", kLastModified);
        if (Unchanged(request, etag)) {
            ++m_notModified;
            response.status = 304;
            return;
        }
        response.set_content(m_documents[static_cast<std::size_t>(feed)], "application/rss+xml");
    }

    const Options& m_options;
    const int m_hosts;
    std::vector<std::string> m_documents;
    milliseconds m_stallLimit{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_conditional{0};
    std::atomic<int> m_notModified{0};
    std::atomic<int> m_stalled{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_peak{0};
    // Declared before the servers, which hand it their connections, so it is destroyed after.
    httplib::ThreadPool m_pool{kServerThreads};
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<std::thread> m_listeners;
    int m_port = 0;
    bool m_listening = true;
};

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

struct Run {
    std::string name;
    double seconds = 0;
    int items = 0;
    ServerCounts counts;
    std::optional<double> firstItemSeconds;
    int failures = -1;
    int exitCode = 0;
};

int ItemCount(TSQLiteDatabase& db, const char* table) {
    return db.Query(std::string("SELECT COUNT(*) FROM ") + table).IntegerField(0);
}

// The items in newsboat's cache; 0 before it exists.
int ItemCount(const QString& newsboatCache) {
    if (!QFile::exists(newsboatCache))
        return 0;
    try {
        TSQLiteDatabase store(newsboatCache.toStdString(), DatabaseAccess::ReadOnly);
        return ItemCount(store, "rss_item");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cannot count newsboat's items: %s\n", failure.what());
        return 0;
    }
}

std::optional<Run> RunNewsboat(const QString& newsboat, const QTemporaryDir& dir,
                               const QString& urls, FeedServers& servers, int threads,
                               int timeoutSeconds, const QString& cache, const std::string& name) {
    const QString configPath = dir.filePath(QStringLiteral("newsboat-config-%1").arg(threads));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return std::nullopt;
    config.write(QStringLiteral("reload-threads %1\n").arg(threads).toUtf8());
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
    const int before = ItemCount(cache);
    servers.TakeCounts();
    Run run;
    run.name = name;
    const auto start = Clock::now();
    process.start(newsboat, {"-x", "reload", "-u", urls, "-c", cache, "-C", configPath});
    process.waitForFinished(-1);
    run.seconds = SecondsSince(start);
    run.counts = servers.TakeCounts();
    run.exitCode = process.exitCode();
    run.items = ItemCount(cache) - before;
    return run;
}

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

void CheckAll(const QTemporaryDir& dir, const Options& options) {
    if (options.feeds <= 0)
        return;
    const int hosts = options.hosts > 0 ? options.hosts : std::min(options.feeds, kDefaultHosts);
    FeedServers servers(options, hosts);
    if (!servers.Listening())
        return;
    int stalledFeeds = 0;
    for (int i = 0; i < options.feeds; ++i)
        stalledFeeds += servers.Stalls(i) ? 1 : 0;

    TSQLiteDatabase db(dir.filePath("checkall.rdb").toStdString());
    PrepareDatabase(db);
    db.Execute("DELETE FROM feeds");
    {
        TransactionGuard transaction(db);
        for (int i = 0; i < options.feeds; ++i) {
            NewFeed feed;
            feed.xmlUrl = servers.Url(i);
            AddFeed(db, feed);
        }
        transaction.commit();
    }
    RetrievalSettings settings;
    if (options.transfers > 0)
        settings.parallelTransfers = options.transfers;
    if (options.transfersPerHost > 0)
        settings.transfersPerHost = options.transfersPerHost;
    if (options.stallEvery > 0)
        settings.stallTimeout = std::chrono::seconds(options.stallLimitSeconds);
    Watcher watcher;
    watcher.quietFailures = stalledFeeds > 0;
    FeedRetrieval retrieval(db, watcher, settings);

    std::printf("\ncheck-all of %d feeds x %d items on %d loopback hosts", options.feeds,
                kItemsPerFeed, hosts);
    if (options.delayMs > 0)
        std::printf(", every answer delayed %d ms", options.delayMs);
    if (stalledFeeds > 0)
        std::printf(", %d feeds stalling (one in %d)", stalledFeeds, options.stallEvery);
    std::printf("\n  expected items: %d; ours runs up to %d transfers at once, %d to one host\n",
                (options.feeds - stalledFeeds) * kItemsPerFeed, settings.parallelTransfers,
                settings.transfersPerHost);
    if (stalledFeeds > 0)
        std::printf("  limits in force: ours %lld s without data (lowered from %lld s) and %lld s "
                    "a transfer (the transfer time limit); newsboat's download-timeout %d s\n",
                    static_cast<long long>(settings.stallTimeout.count() / 1000),
                    static_cast<long long>(RetrievalSettings{}.stallTimeout.count() / 1000),
                    static_cast<long long>(settings.totalTimeout.count() / 1000),
                    options.stallLimitSeconds);

    std::vector<Run> runs;
    bool started = false;
    const auto checkOurs = [&](const std::string& name) {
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
    const Run ours = runs.back();
    if (options.secondRun)
        checkOurs("ours, second run");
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
            urls.write((servers.Url(i) + "\n").c_str());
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
            if (run->exitCode == 0 && (!bestPeer || run->seconds < bestPeer->seconds))
                bestPeer = run;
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
        std::printf("  ratio ours / newsboat's best (%s): %.2f (at or below 1 is the aim)\n",
                    bestPeer->name.c_str(), ours.seconds / bestPeer->seconds);
    if (options.secondRun) {
        const Run& second = runs[1];
        std::printf("  ours, second run / first run: %.3f%s\n", second.seconds / ours.seconds,
                    options.delayMs == 0 ? " (below 0.333 is the aim)" : "");
        if (lastPeer && lastPeerFirstRun)
            std::printf("  newsboat, second run / first run: %.3f\n",
                        lastPeer->seconds / *lastPeerFirstRun);
    }
    if (stalledFeeds > 0) {
        const double limit = options.stallLimitSeconds;
        std::printf("  stalled feeds' limits one after another: %.0f s; eight side by side: "
                    "%.0f s\n",
                    stalledFeeds * limit, ((stalledFeeds + 7) / 8) * limit);
        std::printf("  ours, whole check / stalled limits one after another: %.3f\n",
                    ours.seconds / (stalledFeeds * limit));
    }
}

std::optional<Options> ParseOptions(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Feed retrieval benchmark"));
    parser.addHelpOption();
    const QCommandLineOption items(
        QStringLiteral("items"), QStringLiteral("Items of the parse-and-store document (0: skip)."),
        QStringLiteral("N"));
    const QCommandLineOption feeds(QStringLiteral("feeds"),
                                   QStringLiteral("Feeds checked on loopback (0: skip)."),
                                   QStringLiteral("N"));
    const QCommandLineOption hosts(QStringLiteral("hosts"),
                                   QStringLiteral("Loopback hosts the feeds are spread over."),
                                   QStringLiteral("N"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Delay before every answer."),
                                   QStringLiteral("MS"));
    const QCommandLineOption second(QStringLiteral("second-run"),
                                    QStringLiteral("Check every feed again right after."));
    const QCommandLineOption stallEvery(QStringLiteral("stall-every"),
                                        QStringLiteral("Every Nth feed stalls."),
                                        QStringLiteral("N"));
    const QCommandLineOption stallLimit(
        QStringLiteral("stall-limit-s"),
        QStringLiteral("The clients' limit for a stalled transfer (default 5)."),
        QStringLiteral("S"));
    const QCommandLineOption threads(
        QStringLiteral("newsboat-threads"),
        QStringLiteral("newsboat's reload threads, one run each (default 1,8; none: skip)."),
        QStringLiteral("LIST"));
    const QCommandLineOption transfers(
        QStringLiteral("transfers"),
        QStringLiteral("Our transfers at once (default: the program's)."), QStringLiteral("N"));
    const QCommandLineOption perHost(
        QStringLiteral("transfers-per-host"),
        QStringLiteral("Our transfers at once to one host (default: the program's)."),
        QStringLiteral("N"));
    parser.addOptions(
        {items, feeds, hosts, delay, second, stallEvery, stallLimit, threads, transfers, perHost});
    parser.addPositionalArgument(QStringLiteral("ITEMS"), QStringLiteral("As --items."),
                                 QStringLiteral("[ITEMS [FEEDS]]"));
    parser.process(application);

    Options options;
    bool valid = true;
    const auto number = [&](const QString& text, int minimum) {
        bool ok = false;
        const int value = text.toInt(&ok);
        valid = valid && ok && value >= minimum;
        return value;
    };
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 0)
        options.items = number(positional[0], 0);
    if (positional.size() > 1)
        options.feeds = number(positional[1], 0);
    if (parser.isSet(items))
        options.items = number(parser.value(items), 0);
    if (parser.isSet(feeds))
        options.feeds = number(parser.value(feeds), 0);
    if (parser.isSet(hosts))
        options.hosts = number(parser.value(hosts), 1);
    if (parser.isSet(delay))
        options.delayMs = number(parser.value(delay), 0);
    options.secondRun = parser.isSet(second);
    if (parser.isSet(transfers))
        options.transfers = number(parser.value(transfers), 1);
    if (parser.isSet(perHost))
        options.transfersPerHost = number(parser.value(perHost), 1);
    if (parser.isSet(stallEvery))
        options.stallEvery = number(parser.value(stallEvery), 1);
    if (parser.isSet(stallLimit))
        options.stallLimitSeconds = number(parser.value(stallLimit), 1);
    if (parser.isSet(threads)) {
        options.newsboatThreads.clear();
        if (parser.value(threads) != QStringLiteral("none")) {
            for (const QString& count : parser.value(threads).split(','))
                options.newsboatThreads.push_back(number(count, 1));
        }
    } else if (options.stallEvery > 0) {
        // One stalled feed after another would take minutes with a single thread.
        options.newsboatThreads = {8};
    }
    if (!valid || positional.size() > 2 || options.hosts > 250 * 250) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // A client that gives up on a stalled feed closes its end; writing to it must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    const std::optional<Options> options = ParseOptions(application);
    if (!options)
        return 2;
    LoadLanguageLibrary(QCoreApplication::applicationDirPath(), QStringLiteral("ENU"));
    QTemporaryDir dir;
    if (options->items > 0)
        ParseAndStore(dir, options->items);
    CheckAll(dir, *options);
    return 0;
}
