#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

struct RunResult {
    int exitCode;
    QString out;
    QString err;
};

RunResult RunCli(const QStringList& arguments, const QString& settingsFile) {
    QProcess process;
    process.start(QStringLiteral(NIMBREL_BIN_DIR "/nimbrel-cli"),
                  QStringList{"--settings", settingsFile} + arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class CliInitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    RunResult Run(const QStringList& arguments) const {
        return RunCli(arguments, m_dir.filePath("settings.ini"));
    }
    QTemporaryDir m_dir;
};

TEST_F(CliInitTest, CreatesThenAddsNothingOnASecondRun) {
    const QString db = m_dir.filePath("new.rdb");
    const RunResult first = Run({"--db", db, "init"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_THAT(first.out.toStdString(), HasSubstr("nimbreldbinfo\t24\n"));
    EXPECT_THAT(first.out.toStdString(), HasSubstr("groups\t6\n"));
    EXPECT_THAT(first.out.toStdString(), HasSubstr("feeds\t15\n"));
    EXPECT_THAT(first.out.toStdString(), HasSubstr("feed_http_cache\t0\n"));
    EXPECT_EQ(first.out.count('\n'), 13); // the twelve tables and what checks learn of servers

    const RunResult second = Run({"--db", db, "init"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, first.out);
    // The command line must not use up the desktop program's first start.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("settings.ini")));
}

TEST_F(CliInitTest, NotADatabaseIsAClearErrorAndTheFileStays) {
    const QString path = m_dir.filePath("notes.rdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text\n");
    file.close();

    const RunResult result = Run({"--db", path, "init"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err.toStdString(), HasSubstr("not a database"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "just some text\n");
}

TEST_F(CliInitTest, UsageErrorsExitWithTwo) {
    for (const QStringList& arguments :
         {QStringList{"--db", m_dir.filePath("x.rdb")}, QStringList{"--db"},
          QStringList{"--db", m_dir.filePath("x.rdb"), "frobnicate"}}) {
        const RunResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err.toStdString(), HasSubstr("Usage:"));
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath("x.rdb")));
}

} // namespace
