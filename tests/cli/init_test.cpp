/*
 * Runs init with a --db path of its own through RunWithoutDatabase and checks the row count it
 * prints for each table. It also checks that a second run prints the same, that a file that is not
 * a database is reported and left as it was, and that malformed command lines exit with 2, print
 * usage and create no file.
 */
#include "cli/cli_fixture.h"

#include <QFile>
#include <gmock/gmock.h>

#include <algorithm>

using ::testing::HasSubstr;

namespace {

class CliInitTest : public CliFixture {
protected:
    // Hides the fixture's Run, so every call here names its database itself.
    CliResult Run(const QStringList& arguments) const { return RunWithoutDatabase(arguments); }
};

TEST_F(CliInitTest, CreatesThenAddsNothingOnASecondRun) {
    const QString db = m_dir.filePath("new.rdb");
    const CliResult first = Run({"--db", db, "init"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("nimbreldbinfo\t24\n"));
    EXPECT_THAT(first.out, HasSubstr("groups\t6\n"));
    EXPECT_THAT(first.out, HasSubstr("feeds\t15\n"));
    EXPECT_THAT(first.out, HasSubstr("feed_http_cache\t0\n"));
    // One "table\tcount" line per table gives 13 newlines in all.
    EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'),
              13); // the twelve tables and what checks learn of servers

    const CliResult second = Run({"--db", db, "init"});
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

    const CliResult result = Run({"--db", path, "init"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("not a database"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "just some text\n");
}

TEST_F(CliInitTest, UsageErrorsExitWithTwo) {
    for (const QStringList& arguments :
         {QStringList{"--db", m_dir.filePath("x.rdb")}, QStringList{"--db"},
          QStringList{"--db", m_dir.filePath("x.rdb"), "frobnicate"}}) {
        const CliResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err, HasSubstr("Usage:"));
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath("x.rdb")));
}

} // namespace
