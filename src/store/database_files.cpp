/*
 * Compares files by device and inode number, so a path through a link or under another name still
 * matches the database or one of its companion files.
 */
#include "store/database_files.h"

#include <QFile>
#include <sys/stat.h>

namespace {

bool SameFile(const struct stat& a, const QString& path) {
    struct stat b {};
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

bool IsDatabaseOrItsCompanion(const QString& chosen, const QString& database) {
    if (chosen.isEmpty() || database.isEmpty())
        return false;
    struct stat target {};
    // A chosen path that cannot be examined matches none of them.
    if (::stat(QFile::encodeName(chosen).constData(), &target) != 0)
        return false;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (SameFile(target, database + QLatin1String(suffix)))
            return true;
    }
    return false;
}
