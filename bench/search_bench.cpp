// Search figures on a generated database of 1,000,000 items (realistic titles, descriptions of
// 300 to 2,000 characters): time to the last hit of keyword and regular-expression searches
// with few and with many hits, against the limit measured in the same run (one
// "SELECT title, description, author FROM items" read in full and the compiled pattern matched
// on each row, one thread); the Search page's responsiveness while it searches (the longest
// gap between ticks of a 1 ms timer on the interface thread, and the time to the last hit
// against the engine's own in the same run) and how soon Stop ends a search; resident
// memory after a search with 100,000 hits.
// Usage: search_bench [FOLDER] [ITEMS] [page]   (FOLDER keeps the generated database between
// runs; "page" times the Search page only.)
#include "core/language.h"
#include "core/text_helpers.h"
#include "organise/parallel_scan.h"
#include "organise/search.h"
#include "organise/search_thread.h"
#include "organise/ui/search_models.h"
#include "organise/ui/search_page_controller.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"
#include "support/search_corpus.h"
#include "views/ui/main_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

struct Case {
    const char* name;
    SearchRequest request;
};

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Processor time of one run: the whole process, and the thread that tests (the caller).
struct CpuUse {
    double process = 0;
    double tester = 0;
    [[nodiscard]] double Reader() const { return process - tester; }
};

double EngineSeconds(TSQLiteDatabase& db, const SearchRequest& request, int& hits, CpuUse& cpu) {
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double tester = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    hits = RunSearch(db, request).hits;
    const double wall = clock.nsecsElapsed() / 1e9;
    cpu.process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;
    cpu.tester = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - tester;
    return wall;
}

double ThreadSeconds(const QString& path, const SearchRequest& request, int highest, int& hits) {
    QElapsedTimer clock;
    clock.start();
    TSearchThread thread(path, request, highest);
    thread.start();
    thread.wait();
    hits = thread.HitCount();
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Searches of a large database, and the Search page."),
        {{QStringLiteral("FOLDER"), QStringLiteral("Keeps the generated database between runs "
                                                   "(default: a temporary folder).")},
         {QStringLiteral("ITEMS"), QStringLiteral("Items generated (default 1000000).")},
         {QStringLiteral("page"), QStringLiteral("\"page\": time the Search page only.")}});
    // The status texts the Search page writes while it runs.
    if (!LoadLanguageLibrary(QStringLiteral(NIMBREL_BENCH_BIN_DIR), QStringLiteral("ENU")))
        std::fprintf(stderr, "%s\n", kLanguageLibraryMissing);
    QTemporaryDir scratch;
    const QString folder = arguments.Text(0, scratch.path());
    const int items = arguments.Number(1, 1000000, 1);
    const QString path = SearchCorpusPath(folder, items);
    std::printf("database: %.0f MiB\n", QFileInfo(path).size() / 1048576.0);

    TSQLiteDatabase db(path.toStdString());
    std::unordered_set<int> all = AllFeedIds(db);
    const int highest = HighestItemId(db);
    const auto request = [&all](const char* text, bool regexp, bool ignoreCase = false) {
        SearchRequest r;
        r.text = QString::fromUtf8(text);
        r.regexp = regexp;
        r.ignoreCase = ignoreCase;
        r.feeds = all;
        return r;
    };
    const Case cases[] = {
        {"keyword, few hits", request("zyxquartz reactor", false)},
        {"keyword, many hits", request("election", false)},
        {"regexp, few hits", request("zyxquartz\\s+\\w+\\s+reactor", true)},
        {"regexp, many hits", request("^\\w+ \\w+ \\w+ election", true, true)},
        // No literal at all, and no word that long: every text read to its end.
        {"regexp, no literal", request("\\b\\w{13,}\\b", true)},
    };
    // "page" as the third argument runs the Search page part alone.
    const bool pageOnly = arguments.Text(2) == QStringLiteral("page");
    if (!pageOnly && !arguments.Text(2).isEmpty())
        arguments.Refuse(QStringLiteral("the third argument can only be \"page\""));
    // Warm the page cache so every run below reads from memory alike.
    int warm = 0;
    ScanFloorSeconds(db, BuildSearchPattern(cases[0].request), warm);

    // Wall times depend on what else the machine runs; processor times do not. The engine
    // shares the scan out over every core (the threads it starts are "others"; "caller" is
    // the thread that gets the hits in order), so its wall time is to be read against the
    // limit, which is one thread.
    std::printf("\n%d cores; the engine scans with %d threads\n",
                std::thread::hardware_concurrency(), ScanWorkerCount());
    std::printf("%-20s %7s | %8s %8s | %8s %8s %8s %8s | %8s | %8s %8s | %8s %8s\n", "search",
                "hits", "limit s", "cpu s", "engine s", "cpu s", "others", "caller", "thread s",
                "wall/lim", "cpu/lim", "1query s", "1q/lim");
    for (const Case& c : cases) {
        if (pageOnly)
            break;
        const QRegularExpression pattern = BuildSearchPattern(c.request);
        int limitHits = 0;
        int engineHits = 0;
        int threadHits = 0;
        double limitCpu = 1e9;
        const double limit = Best(2, [&] {
            const double before = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const double wall = ScanFloorSeconds(db, pattern, limitHits);
            limitCpu = std::min(limitCpu, CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before);
            return wall;
        });
        CpuUse best{1e9, 0};
        const double engine = Best(2, [&] {
            CpuUse cpu;
            const double wall = EngineSeconds(db, c.request, engineHits, cpu);
            if (std::max(cpu.Reader(), cpu.tester) < std::max(best.Reader(), best.tester))
                best = cpu;
            return wall;
        });
        const double threaded =
            Best(2, [&] { return ThreadSeconds(path, c.request, highest, threadHits); });
        // The scan as one query (a reader and a tester thread), which a write transaction on
        // the caller's connection falls back to: what the shared-out scan replaced.
        int oneQueryHits = 0;
        const double oneQuery = Best(2, [&] {
            TransactionGuard writing(db, TransactionGuard::Kind::Immediate);
            QElapsedTimer clock;
            clock.start();
            oneQueryHits = RunSearch(db, c.request).hits;
            return clock.nsecsElapsed() / 1e9;
        });
        std::printf(
            "%-20s %7d | %8.2f %8.2f | %8.2f %8.2f %8.2f %8.2f | %8.2f | %8.2f %8.2f | %8.2f "
            "%8.2f%s\n",
            c.name, engineHits, limit, limitCpu, engine, best.process, best.Reader(), best.tester,
            threaded, engine / limit, std::max(best.Reader(), best.tester) / limitCpu, oneQuery,
            oneQuery / limit,
            limitHits == engineHits && engineHits == threadHits && threadHits == oneQueryHits
                ? ""
                : "  HITS DIFFER");
    }

    // The Search page itself: how long the interface thread waits at worst while a search
    // runs and its hits come in, and how soon Stop ends one.
    MainPages pages;
    pages.resize(1200, 800);
    pages.show();
    pages.setCurrentIndex(static_cast<int>(MainPage::Search));
    SearchPageController page({&db, &pages, nullptr}, nullptr);
    page.BindTexts();
    page.FillFeedList();
    // The engine's own time for the same search in this run: the page is measured against it.
    int engineHits = 0;
    const double engineSeconds = Best(
        2, [&] { return ThreadSeconds(path, request("election", false), highest, engineHits); });
    // The interface thread's longest gap between two ticks of a 1 ms timer: the longest it
    // could not answer the user.
    QElapsedTimer lateness;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, lateness.nsecsElapsed());
        lateness.restart();
    });
    const double before = ResidentMiB();
    page.SearchText()->setText(QStringLiteral("election"));
    QElapsedTimer clock;
    clock.start();
    lateness.start();
    ticker.start();
    const double interfaceCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    // The program's own event loop, which sleeps between events: processEvents with a time
    // limit would spin and take a core from the search.
    QEventLoop loop;
    QObject::connect(&page, &SearchPageController::searchFinished, &loop, &QEventLoop::quit);
    page.Start();
    if (page.Running())
        loop.exec();
    ticker.stop();
    const double toLastHit = clock.nsecsElapsed() / 1e9;
    const double after = ResidentMiB();
    std::printf("\nSearch page, keyword \"election\": %d hits listed, last hit after %.2f s, "
                "%.2fx the engine's own %.2f s (%d hits); the interface thread worked %.2f s "
                "and its longest gap between 1 ms ticks was %.1f ms\n",
                page.ResultModel()->rowCount(), toLastHit, toLastHit / engineSeconds, engineSeconds,
                engineHits, CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - interfaceCpu, longestGapNs / 1e6);
    std::printf("resident memory: %.0f MiB before, %.0f MiB with %d hits listed (+%.0f MiB)\n",
                before, after, page.ResultModel()->rowCount(), after - before);

    page.Start();
    QTest::qWait(500);
    clock.restart();
    page.Stop();
    if (page.Running())
        loop.exec();
    std::printf("Stop after 0.5 s: search ended %.1f ms later with %d hits kept\n",
                clock.nsecsElapsed() / 1e6, page.ResultModel()->rowCount());
    return 0;
}
