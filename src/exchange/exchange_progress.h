#pragma once

#include <functional>

/// Told how far a long import or export has come (`done` of `total` rows) between the steps
/// that leave the database or the file consistent; returning false cancels at that point.
/// The desktop program lets the window process its events here; an empty function never
/// cancels.
using ExchangeProgress = std::function<bool(int done, int total)>;

#include <QString>

/// What an export did. On an error or a cancel no file was written, and a file of that name
/// that existed before is left as it was.
struct ExportResult {
    int written = 0; ///< feeds or items in the file
    bool cancelled = false;
    QString error; ///< empty on success
};
