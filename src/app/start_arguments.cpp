/*
 * Reads the desktop program's command-line switches and checks the environment for the browser
 * engine's sandbox being switched off.
 */
#include "app/start_arguments.h"

#include <QByteArray>

StartArguments ReadStartArguments(const QStringList& arguments) {
    StartArguments read;
    for (const QString& argument : arguments) {
        if (argument == u"--version")
            read.version = true;
        else if (argument == QLatin1String(kAutostartArgument))
            read.fromAutostart = true;
    }
    return read;
}

bool EngineSandboxSwitchedOff() {
    const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // Any non-empty value other than "0" counts, so both "1" and "yes" switch it off.
    if (!disabled.isEmpty() && disabled != "0")
        return true;
    // Matches only a whole space-separated token.
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--no-sandbox");
}
