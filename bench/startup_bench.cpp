// Time from the start of the program to its main window on screen, on the seed database and on
// a generated one of 1,000 feeds and 1,000,000 items, and the time to the first item page.
// Then the desktop program itself is started on the seed database and its memory measured
// 20 s later, summed over it and the browser engine's processes (proportional and resident
// set size), beside RSS Guard's on the same display when that is installed.
// Usage: startup_bench [FOLDER]
// (FOLDER keeps the generated database between runs; it takes a while to build.)
#include "app/main_form.h"
#include "core/settings.h"
#include "process_memory.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/media_player_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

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

/// The main window on `settingsFile`, started and on screen; nothing when it did not get there.
std::unique_ptr<TMainForm> ShownMainWindow(const QString& settingsFile) {
    auto form = std::make_unique<TMainForm>(MainFormEnvironment{
        QStringLiteral(NIMBREL_BENCH_BIN_DIR),
        [settingsFile] { return OpenSettingsFile(settingsFile); }, std::nullopt});
    if (!form->Start())
        return nullptr;
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get(), 60000))
        return nullptr;
    return form;
}

double TimeToWindow(const QString& settingsFile) {
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<TMainForm> form = ShownMainWindow(settingsFile);
    if (!form)
        return -1;
    QApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    form->RequestExit();
    return seconds;
}

/// Opens the main window, then chooses the first feed as a reader would and returns the
/// seconds until its item page is complete (negative when it never is).
double TimeToFirstItemPage(const QString& settingsFile) {
    const std::unique_ptr<TMainForm> form = ShownMainWindow(settingsFile);
    if (!form)
        return -1;
    FeedsPageController& page = *form->FeedsPage();
    QElapsedTimer clock;
    clock.start();
    page.SelectFeedRow(0);
    while (!page.ItemPageComplete() && clock.elapsed() < 20000)
        QTest::qWait(5);
    const double seconds = page.ItemPageComplete() ? clock.nsecsElapsed() / 1e9 : -1;
    form->RequestExit();
    return seconds;
}

/// Starts `program` with a home of its own (`home`, prepared by the caller) on this display,
/// waits `seconds` and returns the memory of it and its children; empty when it did not run.
std::optional<ProcessMemory> IdleMemory(const QString& program, const QString& home, int seconds) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    // A runtime folder of its own, so a copy the user runs does not hold the lock it takes.
    const QString runtime = home + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    if (geteuid() == 0)
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.start();
    if (!process.waitForStarted(10000))
        return std::nullopt;
    QTest::qWait(seconds * 1000);
    std::optional<ProcessMemory> memory;
    if (process.state() == QProcess::Running)
        memory = MemoryOfTree(static_cast<pid_t>(process.processId()));
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return memory;
}

void PrintIdleMemory(const char* name, const std::optional<ProcessMemory>& memory) {
    if (!memory) {
        std::printf("%s: did not run\n", name);
        return;
    }
    std::printf("%s, 20 s after start: %.0f MiB PSS / %.0f MiB RSS in %d processes\n", name,
                memory->pssMiB, memory->rssMiB, memory->processes);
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
    // As the program does: the player bar must not load the system's own media framework.
    PreferBundledMediaBackend();
    QApplication application(argc, argv);
    const double applicationSeconds = processClock.nsecsElapsed() / 1e9;
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Start-up time and the desktop program's memory."),
        {{QStringLiteral("FOLDER"), QStringLiteral("Keeps the generated database between runs "
                                                   "(default: a temporary folder).")}});
    QTemporaryDir temporary;
    const QString folder = arguments.Text(0, temporary.path());
    QDir().mkpath(folder);

    const QString seed = QDir(folder).filePath("seed.rdb");
    QFile::remove(seed);
    {
        TSQLiteDatabase db(seed.toStdString());
        PrepareDatabase(db);
    }
    std::printf("application object: %.3f s\n", applicationSeconds);
    // The first window also starts the browser engine, which later windows share.
    const double coldSeconds = TimeToWindow(Profile(folder, seed));
    std::printf("first window of the process, seed database: %.3f s after QApplication\n",
                coldSeconds);
    const double firstPage = TimeToFirstItemPage(Profile(folder, seed));
    std::printf("first item page after choosing a feed in a new window: %.0f ms\n",
                firstPage * 1000);

    const QString large = QDir(folder).filePath("large.rdb");
    if (!QFile::exists(large)) {
        QElapsedTimer generation;
        generation.start();
        GenerateLargeDatabase(large);
        std::printf("generated %s in %.1f s\n", qPrintable(large), generation.nsecsElapsed() / 1e9);
    }
    const double seedSeconds = TimeToWindow(Profile(folder, seed));
    std::printf("seed database (15 feeds): main window shown after %.3f s\n", seedSeconds);
    const double largeSeconds = TimeToWindow(Profile(folder, large));
    std::printf("1,000 feeds, 1,000,000 items: main window shown after %.3f s (x%.2f)\n",
                largeSeconds, largeSeconds / seedSeconds);

    // The desktop program as a user starts it, its settings in a home of its own.
    const QString ownHome = QDir(folder).filePath("home-nimbrel");
    QDir(ownHome).removeRecursively();
    QDir().mkpath(ownHome + "/config/Quorvane");
    QFile::copy(Profile(folder, seed), ownHome + "/config/Quorvane/Nimbrel 3.ini");
    const std::optional<ProcessMemory> own =
        IdleMemory(QStringLiteral(NIMBREL_BENCH_BIN_DIR "/nimbrel"), ownHome, 20);
    PrintIdleMemory("nimbrel, seed database", own);
    const QString other = QStandardPaths::findExecutable("rssguard");
    if (other.isEmpty()) {
        std::printf("rssguard is not installed: no comparison\n");
    } else {
        const QString otherHome = QDir(folder).filePath("home-rssguard");
        QDir(otherHome).removeRecursively();
        QDir().mkpath(otherHome);
        const std::optional<ProcessMemory> theirs = IdleMemory(other, otherHome, 20);
        PrintIdleMemory("rssguard, new profile", theirs);
        if (own && theirs)
            std::printf("nimbrel / rssguard: x%.2f PSS, x%.2f RSS\n", own->pssMiB / theirs->pssMiB,
                        own->rssMiB / theirs->rssMiB);
    }
    return 0;
}
