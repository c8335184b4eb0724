#pragma once

#include <cstdint>

class TSQLiteDatabase;

/// Notices that another process (the command line, a second copy of the program) has
/// committed a change to the database file, by SQLite's "PRAGMA data_version". This
/// connection's own changes never count.
class OutsideChangeWatcher {
public:
    explicit OutsideChangeWatcher(TSQLiteDatabase& db);
    /// True once for every run of outside changes since the last call (or construction).
    [[nodiscard]] bool Poll();

private:
    TSQLiteDatabase& m_db;
    std::int64_t m_version;
};
