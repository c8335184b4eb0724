#include "app/engine_sanitizer_options.h"
#include "core/language.h"
#include "support/gui/own_display.h"
#include "views/ui/media_player_bar.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

// Widget tests run in a profile of their own: settings, autostart entry, data and the
// single-instance lock all land in a temporary home, never in the user's.
int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char* folder : {"config", "data", "runtime", "cache"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    QFile::setPermissions(home.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The browser engine's sandbox cannot run as root, and a virtual display has no GPU.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    // Each test program draws on a display of its own when a virtual one can be had; a tester
    // who wants to watch sets NIMBREL_TEST_KEEP_DISPLAY and the windows go to theirs.
    OwnDisplay display;
    if (qEnvironmentVariableIsEmpty("NIMBREL_TEST_KEEP_DISPLAY"))
        (void)display.Start();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The checks read English texts and formats: a tester's own desktop language, which a first
    // start would otherwise pick, must not change them.
    qputenv("LC_ALL", "C.UTF-8");
    PreferBundledMediaBackend();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!LoadLanguageLibrary(QStringLiteral(NIMBREL_BIN_DIR), QStringLiteral("ENU"))) {
        std::fprintf(stderr, "%s\n", kLanguageLibraryMissing);
        return 1;
    }
    return RUN_ALL_TESTS();
}
