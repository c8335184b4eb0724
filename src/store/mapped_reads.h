#pragma once

#include "store/sqlite_database.h"

#include <exception>
#include <optional>
#include <string>

/// Lets a connection read its file through a memory mapping while this lives, when it does not
/// already: a long read then takes the file's pages where the system keeps them, instead of
/// copying each into the connection's page cache first (slow when that cache is cold, and
/// memory the process keeps). The mapping ends with this object, and with it the pages it
/// held. Only between transactions: inside one the mapping size cannot change, and nothing is
/// done.
class MappedReads {
public:
    explicit MappedReads(TSQLiteDatabase& db) : m_db(db) {
        if (db.InTransaction())
            return;
        m_before = db.Query("PRAGMA mmap_size").IntegerField(0);
        (void)db.Query("PRAGMA mmap_size=2147418112");
    }
    ~MappedReads() {
        if (!m_before)
            return;
        try {
            (void)m_db.Query("PRAGMA mmap_size=" + std::to_string(*m_before));
        } catch (const std::exception&) {
            // The mapping then stays; reads are the same either way.
        }
    }
    MappedReads(const MappedReads&) = delete;
    MappedReads& operator=(const MappedReads&) = delete;

private:
    TSQLiteDatabase& m_db;
    std::optional<int> m_before;
};
