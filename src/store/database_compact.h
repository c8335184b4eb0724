#pragma once

#include <cstdint>
#include <string>

/// Sizes of the database before and after compacting, in bytes (pages in use times page
/// size, with the write-ahead log folded in).
struct CompactResult {
    std::int64_t bytesBefore = 0;
    std::int64_t bytesAfter = 0;
    [[nodiscard]] std::int64_t Freed() const { return bytesBefore - bytesAfter; }
};

/// Rebuilds the database file without its free pages (SQLite's VACUUM) on a connection of its
/// own, so it may run on a thread beside the program's connection while that one is idle.
/// Throws ESQLiteException when the file cannot be compacted (another writer, a full disk);
/// the database then stays as it was.
CompactResult CompactDatabaseFile(const std::string& path);
