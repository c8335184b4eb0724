/*
 * Checks that IsDatabaseOrItsCompanion recognises the database, its -wal and -shm side files, and
 * hard or symbolic links to them under names unrelated to the database, while rejecting an
 * unrelated file, a missing path and an empty one.
 */
#include "store/database_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(DatabaseFilesTest, TheDatabaseAndItsCompanionsAreKnownUnderAnyName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath("news.rdb");
    for (const QString& name : {db, db + "-wal", db + "-shm", dir.filePath("list.opml")}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // ::link makes a hard link, so other.opml is the database's own file under another name;
    // QFile::link below makes a symbolic link instead, which covers the second way a name can
    // reach the same file.
    ASSERT_EQ(::link(QFile::encodeName(db).constData(),
                     QFile::encodeName(dir.filePath("other.opml")).constData()),
              0);
    ASSERT_TRUE(QFile::link(db + "-shm", dir.filePath("link.opml")));

    EXPECT_TRUE(IsDatabaseOrItsCompanion(db, db));
    EXPECT_TRUE(IsDatabaseOrItsCompanion(db + "-wal", db));
    EXPECT_TRUE(IsDatabaseOrItsCompanion(dir.filePath("other.opml"), db)) << "a hard link";
    EXPECT_TRUE(IsDatabaseOrItsCompanion(dir.filePath("link.opml"), db)) << "a symbolic link";
    EXPECT_FALSE(IsDatabaseOrItsCompanion(dir.filePath("list.opml"), db));
    EXPECT_FALSE(IsDatabaseOrItsCompanion(dir.filePath("missing.opml"), db));
    // An empty path names no file and must not match.
    EXPECT_FALSE(IsDatabaseOrItsCompanion({}, db));
}
