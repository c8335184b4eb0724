// The desktop program.
#include "app/engine_sanitizer_options.h"
#include "app/main_form.h"
#include "core/program_files.h"
#include "core/settings.h"
#include "core/single_instance.h"
#include "views/ui/wheel_under_pointer_filter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nimbrel Free"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nimbrel Free"));
    QApplication::setQuitOnLastWindowClosed(false);
    WheelUnderPointerFilter::Install(&application);

    // A second copy ends at once, without a window and without touching the database.
    const SingleInstance instance;
    if (instance.AlreadyRunning())
        return 0;

    TMainForm form(
        {ProgramFilesDir(QApplication::applicationDirPath()), [] { return OpenUserSettings(); },
         AutostartEntry{DefaultAutostartEntryPath(), QApplication::applicationFilePath()}});
    if (!form.Start())
        return 0;
    form.show();
    return QApplication::exec();
}
