// Synchronisation with a self-hosted aggregator: a first sync of 20 feeds of 50 items in 3
// labels, and a sync with nothing new, against a FreshRSS started on loopback. The baseline, in
// the same run, is what reading the same 20 feed documents straight from their server costs
// (one GET each and the parse): the work a sync saves the program's own check.
#include "support/bench_arguments.h"
#include "retrieval/feed_document.h"
#include "retrieval/http_fetch.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/freshrss_instance.h"
#include "support/local_http_server.h"
#include "sync/sync_run.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from start to now, as a fraction, on the steady clock.
double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Builds an RSS 2.0 document whose guids are unique across feeds, such as "feed3-7", and whose
// descriptions are escaped HTML paragraphs.
std::string Feed(const LocalHttpServer& server, int feed, int items) {
    const std::string name = "feed" + std::to_string(feed);
    std::string rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + name +
                      "</title><link>" + server.Url("/") + "</link><description>d</description>";
    // Items are written from the highest number down, so item 50 comes first with pubDate 10:50:00
    // and item 7 later with 10:07:00.
    for (int i = items; i >= 1; --i)
        rss += "<item><title>" + name + " item " + std::to_string(i) + "</title><link>" +
               server.Url("/" + name + "/" + std::to_string(i)) + "</link><guid>" + name + "-" +
               std::to_string(i) + "</guid><description>&lt;p&gt;A paragraph of item " +
               std::to_string(i) + " of " + name +
               ", long enough to look like a summary of an article with a few sentences in "
               "it.&lt;/p&gt;</description><pubDate>Sun, 13 Dec 2026 10:" +
               (i < 10 ? "0" : "") + std::to_string(i % 60) + ":00 GMT</pubDate></item>";
    return rss + "</channel></rss>";
}

// One result row: the traffic counts come from the report, and the last column is the sync time
// divided by the baseline time.
void Print(const char* what, double ms, const SyncReport& report, double baselineMs) {
    std::printf("%-28s %8.0f ms  %5d requests  %9lld bytes in  %7lld bytes out  %6.2f x baseline\n",
                what, ms, report.traffic.requests,
                static_cast<long long>(report.traffic.bytesReceived),
                static_cast<long long>(report.traffic.bytesSent), ms / baselineMs);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("A first and an empty sync against FreshRSS."), {});
    const int feeds = 20;
    const int items = 50;
    std::string why;
    // A null result means FreshRSS could not be started; the run then prints why and exits with 0,
    // so the benchmark is skipped rather than failed.
    const auto server = FreshRssInstance::Start(why);
    if (!server) {
        std::printf("skipped: %s\n", why.c_str());
        return 0;
    }
    // Serves the feed documents that FreshRSS fetches when it subscribes, and that the baseline
    // reads directly.
    LocalHttpServer documents;
    const char* labels[] = {"News", "Tech", "Sport"};
    // Labels are chosen by feed % 3: feeds 3, 6, …, 18 go to News (6 feeds), and the other two
    // labels get 7 feeds each.
    for (int feed = 1; feed <= feeds; ++feed) {
        const std::string path = "/feed" + std::to_string(feed) + ".xml";
        documents.Serve(path, Feed(documents, feed, items), "application/rss+xml");
        const std::string added =
            server->Post("/reader/api/0/subscription/quickadd", "quickadd=" + documents.Url(path));
        // The stream id is taken from the reply as the text from the first "feed/" up to the next
        // double quote.
        const std::size_t at = added.find("feed/");
        const std::string streamId = added.substr(at, added.find('"', at) - at);
        server->Post("/reader/api/0/subscription/edit",
                     "ac=edit&s=" + streamId + "&a=user/-/label/" + labels[feed % 3]);
    }

    // Baseline: the documents themselves, fetched and parsed one after another.
    const std::atomic<bool> abort{false};
    std::size_t documentBytes = 0;
    auto start = Clock::now();
    for (int feed = 1; feed <= feeds; ++feed) {
        FetchRequest request;
        request.url = documents.Url("/feed" + std::to_string(feed) + ".xml");
        // Fetched one after another with the abort flag never set, so the baseline is the serial
        // cost of the documents.
        const FetchResult fetched = FetchDocument(request, abort);
        documentBytes += fetched.body.size();
        const ParsedFeed parsed = ParseFeedDocument(fetched.body);
        // A wrong item count is only reported; the baseline is still timed and used.
        if (parsed.items.size() != static_cast<std::size_t>(items))
            std::printf("baseline: %zu items?\n", parsed.items.size());
    }
    // The divisor for both sync rows in Print.
    const double baselineMs = Since(start);
    std::printf("%d feeds x %d items in 3 labels\n", feeds, items);
    std::printf("%-28s %8.1f ms  %5d requests  %9zu bytes in\n", "baseline (fetch + parse)",
                baselineMs, feeds, documentBytes);

    // The temporary folder is removed when main returns, taking the database with it.
    QTemporaryDir folder;
    TSQLiteDatabase db(folder.filePath(QStringLiteral("sync.rdb")).toStdString());
    PrepareDatabase(db);
    // The database must be prepared and logged in before RunSync; a failed login ends the run with
    // 1.
    if (SyncLogin(db, server->BaseUrl(), server->User(), server->ApiPassword()).Failed()) {
        std::printf("login failed\n");
        return 1;
    }
    start = Clock::now();
    const SyncReport first = RunSync(db, server->ApiPassword());
    const double firstMs = Since(start);
    // The first sync must store every item, 20 × 50 = 1000; any other count fails the run.
    if (first.error.Failed() || first.itemsStored != feeds * items) {
        std::printf("first sync: %s, %d items\n", first.error.message.c_str(), first.itemsStored);
        return 1;
    }
    Print("first sync", firstMs, first, baselineMs);
    start = Clock::now();
    // The second sync runs on the same database right after the first, so it should find nothing
    // new.
    const SyncReport again = RunSync(db, server->ApiPassword());
    const double againMs = Since(start);
    Print("sync with nothing new", againMs, again, baselineMs);
    // The exit status also fails if the sync with nothing new reports an error or stores any item.
    return again.error.Failed() || again.itemsStored != 0 ? 1 : 0;
}
