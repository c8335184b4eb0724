// The desktop program.
#include "app/engine_sanitizer_options.h"
#include "app/main_form.h"
#include "app/start_arguments.h"
#include "core/program_files.h"
#include "core/program_info.h"
#include "core/settings.h"
#include "core/single_instance.h"
#include "views/ui/media_player_bar.h"
#include "views/ui/wheel_under_pointer_filter.h"

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The version request is answered before any QApplication exists, so it needs no display.
    const StartArguments start = ReadStartArguments(arguments);
    if (start.version) {
        std::printf("%s %s\n", program_info::kProgramName, program_info::kVersionText);
        return 0;
    }

    PreferBundledMediaBackend();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nimbrel Free"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nimbrel Free"));
    // Closing the last window does not end the event loop; the program keeps running until it
    // quits itself.
    QApplication::setQuitOnLastWindowClosed(false);
    WheelUnderPointerFilter::Install(&application);

    // A second copy ends at once, without a window and without touching the database.
    const SingleInstance instance;
    // The instance object lives until main returns, so it keeps marking this copy as the running
    // one.
    if (instance.AlreadyRunning())
        return 0;

    // Said before anything is created: the engine would end the program later without a word.
    if (::geteuid() == 0 && !EngineSandboxSwitchedOff()) {
        std::fprintf(stderr, "nimbrel: %s\n", kRootRefusal);
        QMessageBox::critical(nullptr, QString::fromUtf8(program_info::kProgramName),
                              QString::fromLatin1(kRootRefusal));
        return 1;
    }

    TMainForm form(
        {ProgramFilesDir(QApplication::applicationDirPath()), [] { return OpenUserSettings(); },
         AutostartEntry{DefaultAutostartEntryPath(), QApplication::applicationFilePath()},
         start.fromAutostart});
    // A start that does not go through ends quietly with 0, before any window is shown.
    if (!form.Start())
        return 0;
    form.show();
    // The program's exit code is the one the event loop ends with.
    return QApplication::exec();
}
