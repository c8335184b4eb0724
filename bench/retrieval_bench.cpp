// Retrieval figures, each beside a baseline measured in the same run:
//  1. parsing and storing a 10,000-item RSS document through the parse worker, beside inserting
//     the same rows with one prepared statement in one transaction (the limit);
//  2. check-all of 500 feeds of 20 items served on loopback, start to idle; when `newsboat` is
//     installed, its "reload" of the same 500 addresses on the same server.
// Usage: retrieval_bench [ITEMS] [FEEDS]
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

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

void CheckAll(const QTemporaryDir& dir, int feeds) {
    if (feeds <= 0)
        return;
    httplib::Server server;
    std::vector<std::string> documents;
    for (int i = 0; i < feeds; ++i)
        documents.push_back(Document(20, i + 1));
    server.Get(
        R"(/feed/(\d+)\.xml)", [&](const httplib::Request& request, httplib::Response& response) {
            const int index = std::stoi(request.matches[1]);
            if (index < 0 || index >= feeds) {
                response.status = 404;
                return;
            }
            response.set_content(documents[static_cast<std::size_t>(index)], "application/rss+xml");
        });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    const auto url = [port](int i) {
        return "http://127.0.0.1:" + std::to_string(port) + "/feed/" + std::to_string(i) + ".xml";
    };

    TSQLiteDatabase db(dir.filePath("checkall.rdb").toStdString());
    PrepareDatabase(db);
    db.Execute("DELETE FROM feeds");
    {
        TransactionGuard transaction(db);
        for (int i = 0; i < feeds; ++i) {
            NewFeed feed;
            feed.xmlUrl = url(i);
            AddFeed(db, feed);
        }
        transaction.commit();
    }
    Silent observer;
    FeedRetrieval retrieval(db, observer, RetrievalSettings{});
    const auto start = Clock::now();
    retrieval.CheckAllFeeds();
    retrieval.SetSchedulingActive(false);
    retrieval.Start();
    retrieval.WaitUntilIdle();
    const double seconds = SecondsSince(start);
    retrieval.Stop();
    std::printf("\ncheck-all of %d feeds x 20 items on loopback: %.3f s (%d items stored)\n", feeds,
                seconds, observer.stored);

    const QString newsboat = QStandardPaths::findExecutable(QStringLiteral("newsboat"));
    if (newsboat.isEmpty()) {
        std::printf("  newsboat not installed: no comparison\n");
    } else {
        QFile urls(dir.filePath("urls"));
        urls.open(QIODevice::WriteOnly);
        for (int i = 0; i < feeds; ++i)
            urls.write((url(i) + "\n").c_str());
        urls.close();
        QFile config(dir.filePath("config"));
        config.open(QIODevice::WriteOnly); // defaults: its own parallel reload
        config.close();
        QProcess process;
        const auto newsboatStart = Clock::now();
        process.start(newsboat, {"-x", "reload", "-u", urls.fileName(), "-c",
                                 dir.filePath("cache.db"), "-C", config.fileName()});
        process.waitForFinished(600000);
        const double newsboatSeconds = SecondsSince(newsboatStart);
        std::printf("  newsboat -x reload of the same feeds: %.3f s (exit %d); ratio ours/theirs "
                    "%.2f\n",
                    newsboatSeconds, process.exitCode(), seconds / newsboatSeconds);
    }
    server.stop();
    serving.join();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int feeds = argc > 2 ? std::atoi(argv[2]) : 500;
    LoadLanguageLibrary(QCoreApplication::applicationDirPath(), QStringLiteral("ENU"));
    QTemporaryDir dir;
    ParseAndStore(dir, items);
    CheckAll(dir, feeds);
    return 0;
}
