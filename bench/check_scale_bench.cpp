// How a check of many feeds behaves at scale, each figure beside a baseline of the same run:
//  - wall time of check-all against a loopback server that delays every answer (a far-away
//    server), beside newsboat's reload of the same addresses with 1 and 8 reload threads;
//  - a second check-all right after: requests, conditional requests, 304 answers, items stored,
//    and its wall time as a share of the first;
//  - with every Nth feed stalling: time to the first stored item, and the whole check beside
//    the stall limit of one transfer;
//  - the longest pause of the main thread's event loop during the check (a 1 ms timer), beside
//    the longest pause of the same loop while idle.
// Usage: check_scale_bench [--feeds N] [--items N] [--delay-ms MS] [--stall-every N]
//                          [--stall-ms MS] [--hosts N] [--parallel N] [--per-host N]
//                          [--second-run] [--newsboat]
// --hosts spreads the feeds over N host names (feedK.localhost, all loopback); 1 keeps them on
// 127.0.0.1, where the per-host limit applies to every feed.
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Options {
    int feeds = 500;
    int items = 20;
    int delayMs = 200;
    int stallEvery = 0;
    int stallMs = 15000;
    int hosts = 1;
    int parallel = 8;
    int perHost = 2;
    bool secondRun = false;
    bool newsboat = false;
};

Options ParseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const auto next = [&] {
            return i + 1 < arguments.size() ? arguments[++i].toInt() : 0;
        };
        if (name == u"--feeds")
            options.feeds = next();
        else if (name == u"--items")
            options.items = next();
        else if (name == u"--delay-ms")
            options.delayMs = next();
        else if (name == u"--stall-every")
            options.stallEvery = next();
        else if (name == u"--stall-ms")
            options.stallMs = next();
        else if (name == u"--hosts")
            options.hosts = next();
        else if (name == u"--parallel")
            options.parallel = next();
        else if (name == u"--per-host")
            options.perHost = next();
        else if (name == u"--second-run")
            options.secondRun = true;
        else if (name == u"--newsboat")
            options.newsboat = true;
    }
    return options;
}

std::string Document(int items, int seed) {
    std::string rss = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                      "<title>Scale feed " +
                      std::to_string(seed) + "</title><link>https://example.org/</link>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(seed) + "-" + std::to_string(i);
        rss += "<item><title>Headline " + n + "</title><link>https://example.org/" + n +
               "</link><description>A description of item " + n +
               " long enough to look like a real summary.</description>"
               "<pubDate>Wed, 05 Jan 2005 08:04:09 GMT</pubDate></item>\n";
    }
    return rss + "</channel></rss>\n";
}

/// The loopback server: delayed answers, validators and 304s, stalling feeds, and counts.
class ScaleServer {
public:
    explicit ScaleServer(const Options& options) : m_options(options) {
        for (int i = 0; i < options.feeds; ++i)
            m_documents.push_back(Document(options.items, i + 1));
        // httplib owns the pool it is handed; enough threads that stalled feeds never hold up
        // the others.
        m_server.new_task_queue = [] {
            return new httplib::ThreadPool(256);
        };
        m_server.Get(R"(/feed/(\d+)\.xml)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         Serve(request, response);
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScaleServer() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_server.stop();
        m_thread.join();
    }

    std::string Url(int i) const {
        const std::string host = m_options.hosts <= 1
                                     ? "127.0.0.1"
                                     : "feed" + std::to_string(i % m_options.hosts) + ".localhost";
        return "http://" + host + ":" + std::to_string(m_port) + "/feed/" + std::to_string(i) +
               ".xml";
    }
    bool Stalls(int i) const {
        return m_options.stallEvery > 0 && i % m_options.stallEvery == 9 % m_options.stallEvery;
    }

    struct Counts {
        int requests = 0;
        int conditional = 0;
        int notModified = 0;
        int peak = 0;
    };
    Counts TakeCounts() {
        const std::lock_guard lock(m_mutex);
        Counts counts = m_counts;
        m_counts = {};
        return counts;
    }

private:
    void Serve(const httplib::Request& request, httplib::Response& response) {
        const int index = std::stoi(request.matches[1]);
        const std::string etag = "\"v" + std::to_string(index) + "\"";
        const bool conditional = request.has_header("If-None-Match");
        {
            const std::lock_guard lock(m_mutex);
            ++m_counts.requests;
            m_counts.conditional += conditional ? 1 : 0;
            ++m_running;
            m_counts.peak = std::max(m_counts.peak, m_running);
        }
        const auto leave = [this] {
            const std::lock_guard lock(m_mutex);
            --m_running;
        };
        Hold(std::chrono::milliseconds(m_options.delayMs));
        if (index < 0 || index >= m_options.feeds) {
            response.status = 404;
            leave();
            return;
        }
        if (Stalls(index)) {
            // Headers and a first chunk, then nothing until the client gives up.
            response.set_chunked_content_provider(
                "application/rss+xml", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write("<rss>", 5);
                        return true;
                    }
                    Hold(std::chrono::minutes(10));
                    return false;
                });
            leave();
            return;
        }
        if (conditional && request.get_header_value("If-None-Match") == etag) {
            response.status = 304;
            const std::lock_guard lock(m_mutex);
            ++m_counts.notModified;
        } else {
            response.set_header("ETag", etag);
            response.set_header("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
            response.set_content(m_documents[static_cast<std::size_t>(index)],
                                 "application/rss+xml");
        }
        leave();
    }
    void Hold(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, limit, [this] { return m_stopping; });
    }

    const Options& m_options;
    std::vector<std::string> m_documents;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_running = 0;
    Counts m_counts;
};

struct Observer : RetrievalObserver {
    void FeedChecked(int, int newItems, bool) override {
        stored += newItems;
        ++checked;
        if (newItems > 0 && firstItem < 0)
            firstItem = SecondsSince(start);
    }
    void DownloadFailed(int, const QString&) override { ++failed; }
    Clock::time_point start;
    double firstItem = -1;
    int stored = 0;
    int checked = 0;
    int failed = 0;
};

/// The longest gap between two ticks of a 1 ms timer while `run` serves the event loop.
template <typename Run> double LongestLoopGapMs(Run&& run) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    run();
    tick.stop();
    return static_cast<double>(longest) / 1e6;
}

struct RunFigures {
    double seconds = 0;
    double firstItem = -1;
    double longestGapMs = 0;
    int stored = 0;
    int failed = 0;
    std::size_t peakTransfers = 0;
};

RunFigures CheckAllOnce(TSQLiteDatabase& db, const RetrievalSettings& settings) {
    Observer observer;
    FeedRetrieval retrieval(db, observer, settings);
    RunFigures figures;
    figures.longestGapMs = LongestLoopGapMs([&] {
        observer.start = Clock::now();
        retrieval.CheckAllFeeds();
        retrieval.SetSchedulingActive(false);
        retrieval.Start();
        retrieval.WaitUntilIdle();
        figures.seconds = SecondsSince(observer.start);
    });
    figures.peakTransfers = retrieval.PeakTransfers();
    retrieval.Stop();
    figures.firstItem = observer.firstItem;
    figures.stored = observer.stored;
    figures.failed = observer.failed;
    return figures;
}

double NewsboatSeconds(const QString& program, const QTemporaryDir& dir, const ScaleServer& server,
                       int feeds, int threads, int* items) {
    QFile urls(dir.filePath("urls"));
    urls.open(QIODevice::WriteOnly);
    for (int i = 0; i < feeds; ++i)
        urls.write((server.Url(i) + "\n").c_str());
    urls.close();
    const QString config = dir.filePath(QStringLiteral("config%1").arg(threads));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("reload-threads %1\n").arg(threads).toUtf8());
    file.close();
    const QString cache = dir.filePath(QStringLiteral("cache%1.db").arg(threads));
    QProcess process;
    const auto start = Clock::now();
    process.start(program, {"-x", "reload", "-u", urls.fileName(), "-c", cache, "-C", config});
    process.waitForFinished(1800000);
    const double seconds = SecondsSince(start);
    TSQLiteDatabase db(cache.toStdString());
    *items = db.Query("SELECT count(*) FROM rss_item").IntegerField(0);
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(QCoreApplication::arguments());
    LoadLanguageLibrary(QCoreApplication::applicationDirPath(), QStringLiteral("ENU"));
    QTemporaryDir dir;
    ScaleServer server(options);

    TSQLiteDatabase db(dir.filePath("scale.rdb").toStdString());
    PrepareDatabase(db);
    db.Execute("DELETE FROM feeds");
    {
        TransactionGuard transaction(db);
        for (int i = 0; i < options.feeds; ++i) {
            NewFeed feed;
            feed.xmlUrl = server.Url(i);
            feed.title = "Feed " + std::to_string(i);
            AddFeed(db, feed);
        }
        transaction.commit();
    }
    RetrievalSettings settings;
    settings.parallelTransfers = options.parallel;
    settings.transfersPerHost = options.perHost;
    settings.stallTimeout = std::chrono::milliseconds(options.stallMs);

    const double idleGapMs = LongestLoopGapMs([] {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    });

    std::printf("%d feeds x %d items, answers delayed %d ms, %d host name(s), every %d-th "
                "stalls (stall limit %d ms); %d transfers at once, %d per host\n",
                options.feeds, options.items, options.delayMs, options.hosts, options.stallEvery,
                options.stallMs, options.parallel, options.perHost);
    const RunFigures first = CheckAllOnce(db, settings);
    const ScaleServer::Counts firstCounts = server.TakeCounts();
    std::printf("first check-all: %.3f s, %d items stored, %d failed, first item after %.3f s, "
                "peak transfers %zu (server saw %d at once), %d requests\n",
                first.seconds, first.stored, first.failed, first.firstItem, first.peakTransfers,
                firstCounts.peak, firstCounts.requests);
    std::printf("  longest event-loop gap %.2f ms; idle baseline %.2f ms (ratio %.1f)\n",
                first.longestGapMs, idleGapMs, first.longestGapMs / idleGapMs);
    if (options.stallEvery > 0) {
        const int stalled = (options.feeds + options.stallEvery - 1) / options.stallEvery;
        std::printf("  %d stalled feeds; whole check / one stall limit = %.2f (one after "
                    "another would be %d)\n",
                    stalled, first.seconds / (options.stallMs / 1000.0), stalled);
    }
    if (options.secondRun) {
        const RunFigures second = CheckAllOnce(db, settings);
        const ScaleServer::Counts counts = server.TakeCounts();
        std::printf("second check-all: %.3f s (%.2f of the first), %d requests, %d "
                    "conditional, %d answered 304, %d items stored\n",
                    second.seconds, second.seconds / first.seconds, counts.requests,
                    counts.conditional, counts.notModified, second.stored);
    }
    const QString newsboat = QStandardPaths::findExecutable(QStringLiteral("newsboat"));
    if (options.newsboat && !newsboat.isEmpty()) {
        for (const int threads : {1, 8}) {
            int items = 0;
            const double seconds =
                NewsboatSeconds(newsboat, dir, server, options.feeds, threads, &items);
            const ScaleServer::Counts counts = server.TakeCounts();
            std::printf("newsboat reload, %d thread(s): %.3f s, %d items, server saw %d at "
                        "once; ours/theirs %.2f\n",
                        threads, seconds, items, counts.peak, first.seconds / seconds);
        }
    }
    return 0;
}
