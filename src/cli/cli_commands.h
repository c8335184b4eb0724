#pragma once

#include <QStringList>

/// Parses the arguments (program name first), runs the command and returns the exit status:
/// 0 on success, 1 when the command failed, 2 on a usage error.
int RunCommandLine(const QStringList& arguments);
