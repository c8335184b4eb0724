/*
 * Tells whether another connection committed, by comparing SQLite's data version with the one seen
 * at construction or at the last poll.
 */
#include "store/outside_changes.h"

#include "store/sqlite_database.h"

OutsideChangeWatcher::OutsideChangeWatcher(TSQLiteDatabase& db)
    : m_db(db), m_version(db.DataVersion()) {}

bool OutsideChangeWatcher::Poll() {
    const std::int64_t version = m_db.DataVersion();
    if (version == m_version)
        return false;
    // Remembering the new version makes one run of outside changes report true only once.
    m_version = version;
    return true;
}
