#include "store/database_compact.h"

#include "store/sqlite_database.h"

namespace {

std::int64_t SizeInUse(TSQLiteDatabase& db) {
    // Folds the write-ahead log into the file first, so the count is the file's real size.
    (void)db.Query("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::int64_t pages = db.Query("PRAGMA page_count").IntegerField(0);
    const std::int64_t pageSize = db.Query("PRAGMA page_size").IntegerField(0);
    return pages * pageSize;
}

} // namespace

CompactResult CompactDatabaseFile(const std::string& path) {
    TSQLiteDatabase db(path);
    (void)db.Query("PRAGMA busy_timeout=10000");
    CompactResult result;
    result.bytesBefore = SizeInUse(db);
    db.Execute("VACUUM");
    result.bytesAfter = SizeInUse(db);
    return result;
}
