#pragma once

#include "core/settings.h"

#include <QStringList>

/// What the desktop program's command line asks for.
struct StartArguments {
    /// `--version`: print the name and version and end.
    bool version = false;
    /// `--autostart`: started by the log-in autostart entry, where "run minimised" applies; a
    /// start by hand always shows the window.
    bool fromAutostart = false;
};

/// Reads the arguments after the program's name; unknown ones are left to Qt.
[[nodiscard]] StartArguments ReadStartArguments(const QStringList& arguments);

/// Whether the browser engine's sandbox is switched off by the environment
/// (`QTWEBENGINE_DISABLE_SANDBOX`, or `--no-sandbox` among `QTWEBENGINE_CHROMIUM_FLAGS`).
[[nodiscard]] bool EngineSandboxSwitchedOff();

/// Why the program does not start as root, in English: the language library is not loaded yet.
inline constexpr const char* kRootRefusal =
    "Nimbrel Free does not run as root. The browser engine that shows feed pages refuses to run "
    "as root with its sandbox, and feed pages come from the Internet, so they are not shown "
    "without one. Start the program as your own user. (Set QTWEBENGINE_DISABLE_SANDBOX=1 to "
    "run it as root without the sandbox, at your own risk.)";
