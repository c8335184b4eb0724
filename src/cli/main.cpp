// nimbrel-cli: the headless front of the same core and workers the desktop program runs.
#include "cli/cli_commands.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    return RunCommandLine(QCoreApplication::arguments());
}
