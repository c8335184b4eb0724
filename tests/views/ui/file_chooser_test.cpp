#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/group_operations.h"
#include "views/ui/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

/// POSIX locks this process holds on the file, from /proc/locks (matched by inode).
int LocksHeldOn(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": pid, then major:minor:inode.
    const QString pid = QString::number(::getpid());
    const QString inode = QString::number(info.st_ino);
    int held = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == u"POSIX" && fields.at(4) == pid &&
            fields.at(5).section(':', 2) == inode)
            ++held;
    }
    return held;
}

int RunCli(const QString& db, const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(NIMBREL_BIN_DIR "/nimbrel-cli"),
              QStringList{QStringLiteral("--db"), db} + arguments);
    if (!cli.waitForFinished(60000))
        return -1;
    return cli.exitCode();
}

/// Shows the chooser on `folder` and waits until its model has typed every file there, which
/// is when a stock chooser reads each unknown file's content.
void ShowUntilEveryFileIsTyped(QFileDialog& chooser, const QString& folder) {
    chooser.setNameFilter(QStringLiteral("All files (*)"));
    chooser.setDirectory(folder);
    chooser.show();
    auto* model = chooser.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QStringList names = QDir(folder).entryList(QDir::Files);
    ASSERT_GE(names.size(), 3);
    for (const QString& name : names) {
        QTRY_VERIFY_WITH_TIMEOUT(
            !model->data(model->index(QDir(folder).filePath(name), 2)).toString().isEmpty(), 10000);
        // Asking for the icon is what a painted row does.
        (void)model->data(model->index(QDir(folder).filePath(name)), Qt::DecorationRole);
    }
}

} // namespace

// SQLite's locks are POSIX locks, which a process loses on a file as soon as any descriptor of
// that file is closed in it. A chooser shown on the database's folder must not do that, or a
// second program removes the write-ahead log under the first and writes are lost.
TEST(FileChooserTest, ShowingTheDatabaseFolderKeepsSqliteLocksAndNoWriteIsLost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("news.rdb"));
    ASSERT_EQ(RunCli(path, {QStringLiteral("init")}), 0);

    auto db = std::make_unique<TSQLiteDatabase>(path.toStdString());
    PrepareDatabase(*db);
    ASSERT_TRUE(CreateGroup(*db, GroupFields{.title = "Before"}).has_value());
    ASSERT_TRUE(QFile::exists(path + "-shm"));
    const int shmLocks = LocksHeldOn(path + "-shm");
    const int fileLocks = LocksHeldOn(path);
    ASSERT_GT(shmLocks, 0);
    ASSERT_GT(fileLocks, 0);

    const auto chooser =
        MakeFileChooser(nullptr, QStringLiteral("Open"), dir.path(), QStringLiteral("*"));
    ShowUntilEveryFileIsTyped(*chooser, dir.path());
    chooser->close();
    QTest::qWait(50);
    EXPECT_EQ(LocksHeldOn(path + "-shm"), shmLocks);
    EXPECT_EQ(LocksHeldOn(path), fileLocks);

    // A reader that ends, then a writer, while this connection stays open and writes too.
    EXPECT_EQ(RunCli(path, {QStringLiteral("list-groups")}), 0);
    EXPECT_TRUE(QFile::exists(path + "-wal"));
    EXPECT_EQ(RunCli(path, {QStringLiteral("add-group"), QStringLiteral("FromTheCommandLine")}), 0);
    ASSERT_TRUE(CreateGroup(*db, GroupFields{.title = "FromTheWindow"}).has_value());
    db.reset();

    TSQLiteDatabase after(path.toStdString(), DatabaseAccess::ReadOnly);
    for (const char* title : {"Before", "FromTheCommandLine", "FromTheWindow"})
        EXPECT_EQ(after.Query("SELECT COUNT(*) FROM groups WHERE group_title = ?", {title})
                      .IntegerField(0),
                  1)
            << title;
}
