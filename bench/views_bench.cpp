// Reading-view figures: how long choosing a feed of 100,000 items takes until its list is on
// screen, against the bare item query in the same run, and the program's memory afterwards:
// proportional and resident set size summed over this process and the browser engine's
// processes it started, beside the main process alone. The database also holds 1,000 other feeds.
// Runs the desktop program's own main window, browsers included. Usage: views_bench [FOLDER]
// [ITEMS] (FOLDER keeps the generated database between runs.)
#include "app/main_form.h"
#include "core/settings.h"
#include "process_memory.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"
#include "views/item_list_query.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/item_list_model.h"
#include "views/ui/media_player_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kBigFeedId = 5000;
constexpr int kRepeats = 3;

void GenerateDatabase(const QString& path, int items) {
    TSQLiteDatabase db(path.toStdString());
    PrepareDatabase(db);
    TransactionGuard transaction(db);
    db.Execute("DELETE FROM feeds");
    db.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
        "INSERT INTO feeds (feed_id, group_id, xml_url, title, check_every, last_checked, "
        "items_total, items_read, items_pos, items_sort, items_filter, column_1_width, "
        "column_2_width, column_3_width, feed_newspaper_filter, default_proxy) "
        "SELECT i, 1 + i % 6, 'http://127.0.0.1:9/feed' || i || '.xml', 'Feed number ' || i, "
        "3600, '2999-01-01 00:00:00', 20, i % 30, 0, -2, 0, 120, 80, 300, 1, 1 FROM n");
    db.Execute(
        "INSERT INTO feeds (feed_id, group_id, xml_url, title, link, description, copyright, "
        "check_every, last_checked, items_total, items_read, items_pos, items_sort, "
        "items_filter, column_1_width, column_2_width, column_3_width, feed_newspaper_filter, "
        "default_proxy) VALUES (?, 1, 'http://127.0.0.1:9/big.xml', 'A big feed', "
        "'https://example.org/', 'One feed with a very long history', '', 3600, "
        "'2999-01-01 00:00:00', ?, ?, 0, -2, 0, 120, 80, 300, 1, 1)",
        {kBigFeedId, items, items / 3});
    // Titles and authors of realistic length; one item in three read, a few coloured.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
               "INSERT INTO items (feed_id, timestamp, title, link, description, author, "
               "item_color, read) SELECT ?, printf('20%02d-%02d-%02d %02d:%02d:%02d', 10 + i % 17, "
               "1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59), 'Headline number ' || i || "
               "' about what happened &amp; what comes next', 'https://example.org/news/' || i, "
               "'<p>A description of a few sentences for item ' || i || ', as feeds carry "
               "them.</p>', 'Reporter ' || (i % 40), CASE WHEN i % 97 = 0 THEN 255 ELSE 0 END, "
               "CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END FROM n",
               {items, kBigFeedId});
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
               "INSERT INTO items (feed_id, timestamp, title, link, description, author, "
               "item_color, read) SELECT 1 + i % 1000, '2026-12-01 10:00:00', 'Small ' || i, "
               "'https://example.org/s/' || i, 'Text', 'Someone', 0, 0 FROM n");
    transaction.commit();
}

std::string Memory() {
    return DescribeMemory(getpid());
}

/// Resident and peak resident memory of this process, in MiB.
std::pair<double, double> ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double rss = 0;
    double peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::stod(line.substr(6)) / 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stod(line.substr(6)) / 1024;
    }
    return {rss, peak};
}

QString Profile(const QString& folder, const QString& database) {
    const QString settings = QDir(folder).filePath("views.ini");
    QFile::remove(settings);
    const auto store = OpenSettingsFile(settings);
    store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
    store->setValue("5075C03186A94E1FB9C683EF49066B6C", 0);
    store->setValue("70F39EF0B2A1047937FEA788F112399A", 0);
    store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0);
    return settings;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Selects the feed's row and returns the seconds until its list is filled, laid out and
/// drawn once.
double TimeToList(FeedsPageController& page, int feedId) {
    const int row = page.FeedModel()->LastRowOf(feedId);
    QElapsedTimer clock;
    clock.start();
    page.SelectFeedRow(row);
    page.ItemView()->repaint();
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the program does: the player bar must not load the system's own media framework.
    PreferBundledMediaBackend();
    QApplication application(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Choosing a large feed in the main window, and memory."),
        {{QStringLiteral("FOLDER"), QStringLiteral("Keeps the generated database between runs "
                                                   "(default: a temporary folder).")},
         {QStringLiteral("ITEMS"), QStringLiteral("Items of the large feed (default 100000).")}});
    QTemporaryDir temporary;
    const QString folder = arguments.Text(0, temporary.path());
    const int items = arguments.Number(1, 100000, 1);
    QDir().mkpath(folder);
    const QString database = QDir(folder).filePath(QStringLiteral("views-%1.rdb").arg(items));
    if (!QFile::exists(database)) {
        QElapsedTimer generation;
        generation.start();
        GenerateDatabase(database, items);
        std::printf("generated %s in %.1f s\n", qPrintable(database),
                    generation.nsecsElapsed() / 1e9);
    }

    TMainForm form({QApplication::applicationDirPath(),
                    [settings = Profile(folder, database)] { return OpenSettingsFile(settings); },
                    std::nullopt});
    if (!form.Start())
        return 1;
    form.resize(1200, 800);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 60000))
        return 1;
    QTest::qWait(5000); // the browser engine settles
    FeedsPageController& page = *form.FeedsPage();
    const double before = ResidentMiB().first;
    std::printf("feeds listed: %d; resident before choosing a feed: %.0f MiB\n",
                page.FeedModel()->rowCount(), before);
    std::printf("  all processes: %s\n", Memory().c_str());

    // A small feed first: the browsers show their first pages, which costs memory of its own.
    TimeToList(page, 1);
    QTest::qWait(2000);
    const double smallShown = ResidentMiB().first;
    const double smallShownPss = MemoryOfTree(getpid()).pssMiB;
    std::printf("resident with a feed of 20 items shown: %.0f MiB (%+.0f MiB)\n", smallShown,
                smallShown - before);
    std::printf("  all processes: %s\n", Memory().c_str());

    // The first choice of the big feed, as a reader makes it.
    const double first = TimeToList(page, kBigFeedId);
    QTest::qWait(2000); // item page, newspaper and countdown run as they would
    const double shownOnce = ResidentMiB().first;
    const double shownOncePss = MemoryOfTree(getpid()).pssMiB;
    std::printf("first choice of the big feed until its list is drawn: %.0f ms; resident then "
                "%.0f MiB (%+.0f MiB over the small feed)\n",
                first * 1000, shownOnce, shownOnce - smallShown);
    std::printf("  all processes: %s\n", Memory().c_str());

    std::vector<double> query;
    std::vector<double> rowQuery;
    std::vector<double> shown;
    for (int run = 0; run < kRepeats; ++run) {
        // Away to a small feed first, so every choice loads the big list anew.
        TimeToList(page, 1);
        QTest::qWait(300);

        QElapsedTimer clock;
        clock.start();
        const int listed =
            ReadItemList(*form.Database(), kBigFeedId, 0, -2, QDateTime::currentDateTime()).size();
        query.push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        const std::size_t rows =
            ReadItemRows(*form.Database(), kBigFeedId, 0, -2, QDateTime::currentDateTime()).size();
        rowQuery.push_back(clock.nsecsElapsed() / 1e9);
        if (listed != items || static_cast<int>(rows) != items)
            std::fprintf(stderr, "expected %d rows, got %d and %zu\n", items, listed, rows);

        shown.push_back(TimeToList(page, kBigFeedId));
        if (page.ItemModel()->rowCount() != items)
            std::fprintf(stderr, "list shows %d rows\n", page.ItemModel()->rowCount());
        QTest::qWait(1500);
    }
    const auto [after, peak] = ResidentMiB();
    std::printf("bare item query of %d rows: ReadItemList median %.0f ms, ReadItemRows (a "
                "string per cell) median %.0f ms\n",
                items, Median(query) * 1000, Median(rowQuery) * 1000);
    std::printf("choose the feed until its list is drawn: median %.0f ms (x%.2f of the list "
                "query)\n",
                Median(shown) * 1000, Median(shown) / Median(query));
    // The later choices come after the bare queries above, which leave the connection's
    // cache warm; the first choice is the one a reader makes after start.
    std::printf("first choice: %.0f ms, x%.2f of the later choices' median; proportional "
                "memory of every process %+.0f MiB over the small feed\n",
                first * 1000, first / Median(shown), shownOncePss - smallShownPss);
    std::printf("dates made for drawn rows: %d of %d\n", page.ItemModel()->FormattedDateCount(),
                page.ItemModel()->rowCount());
    std::printf("resident after %d more loads and queries: %.0f MiB (%+.0f MiB), peak %.0f MiB\n",
                kRepeats, after, after - before, peak);
    std::printf("  all processes: %s\n", Memory().c_str());

    // The big feed, then three others, as a reader moves on.
    TimeToList(page, kBigFeedId);
    QTest::qWait(1500);
    for (const int feedId : {2, 3, 4}) {
        TimeToList(page, feedId);
        QTest::qWait(1500);
    }
    std::printf("after the big feed and three other feeds: resident %.0f MiB (%+.0f MiB)\n",
                ResidentMiB().first, ResidentMiB().first - before);
    std::printf("  all processes: %s\n", Memory().c_str());
    form.RequestExit();
    return 0;
}
