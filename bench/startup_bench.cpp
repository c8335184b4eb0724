// Time from the start of the program to its main window on screen, on the seed database and on
// a generated one of 1,000 feeds and 1,000,000 items. Usage: startup_bench [FOLDER]
// (FOLDER keeps the generated database between runs; it takes a while to build.)
#include "app/main_form.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

void GenerateLargeDatabase(const QString& path) {
    TSQLiteDatabase db(path.toStdString());
    PrepareDatabase(db);
    TransactionGuard transaction(db);
    db.Execute("DELETE FROM feeds");
    db.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
        "INSERT INTO feeds (feed_id, group_id, xml_url, title, check_every, last_checked, "
        "items_total, items_read, items_pos, items_sort, items_filter, default_proxy) "
        "SELECT i, 1 + i % 6, 'http://127.0.0.1:9/feed' || i || '.xml', 'Feed number ' || i, "
        "3600, '2026-12-12 00:00:00', 1000, 500, 0, 1, 0, 1 FROM n");
    db.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000000) "
        "INSERT INTO items (feed_id, timestamp, title, link, description, author, item_color, "
        "read) SELECT 1 + i % 1000, printf('2026-%02d-%02d %02d:%02d:00', 1 + i % 12, "
        "1 + i % 28, i % 24, i % 60), 'Headline ' || i, 'https://example.org/' || i, "
        "'A description of a few sentences for item ' || i || ', as feeds carry them.', "
        "'Reporter', 0, i % 2 FROM n");
    transaction.commit();
}

double TimeToWindow(const QString& settingsFile) {
    QElapsedTimer clock;
    clock.start();
    TMainForm form({QStringLiteral(NIMBREL_BENCH_BIN_DIR),
                    [settingsFile] { return OpenSettingsFile(settingsFile); }, std::nullopt});
    if (!form.Start())
        return -1;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 60000))
        return -1;
    QApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    form.RequestExit();
    return seconds;
}

QString Profile(const QString& folder, const QString& database) {
    const QString settings = QDir(folder).filePath(QFileInfo(database).baseName() + ".ini");
    QFile::remove(settings);
    const auto store = OpenSettingsFile(settings);
    store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
    store->setValue("5075C03186A94E1FB9C683EF49066B6C", 0);
    store->setValue("70F39EF0B2A1047937FEA788F112399A", 0);
    store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0);
    return settings;
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer processClock;
    processClock.start();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    QApplication application(argc, argv);
    const double applicationSeconds = processClock.nsecsElapsed() / 1e9;
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);

    const QString seed = QDir(folder).filePath("seed.rdb");
    QFile::remove(seed);
    {
        TSQLiteDatabase db(seed.toStdString());
        PrepareDatabase(db);
    }
    const QString large = QDir(folder).filePath("large.rdb");
    if (!QFile::exists(large)) {
        QElapsedTimer generation;
        generation.start();
        GenerateLargeDatabase(large);
        std::printf("generated %s in %.1f s\n", qPrintable(large), generation.nsecsElapsed() / 1e9);
    }

    std::printf("application object: %.3f s\n", applicationSeconds);
    // The first window also starts the browser engine, which later windows share.
    const double coldSeconds = TimeToWindow(Profile(folder, seed));
    std::printf("first window of the process, seed database: %.3f s after QApplication\n",
                coldSeconds);
    const double seedSeconds = TimeToWindow(Profile(folder, seed));
    std::printf("seed database (15 feeds): main window shown after %.3f s\n", seedSeconds);
    const double largeSeconds = TimeToWindow(Profile(folder, large));
    std::printf("1,000 feeds, 1,000,000 items: main window shown after %.3f s (x%.2f)\n",
                largeSeconds, largeSeconds / seedSeconds);
    return 0;
}
