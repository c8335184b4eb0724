// The command line against a server in this process: the same workers as the desktop.
#include "support/local_http_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

class CliCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(Run({"init"}).exitCode, 0);
    }
    RunResult Run(const QStringList& arguments) const {
        QProcess process;
        process.start(QStringLiteral(NIMBREL_BIN_DIR "/nimbrel-cli"),
                      QStringList{"--settings", m_dir.filePath("settings.ini"), "--db",
                                  m_dir.filePath("c.rdb")} +
                          arguments);
        process.waitForFinished(60000);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }
    QString AddFeed(const std::string& path, const QStringList& extra = {}) const {
        const RunResult added =
            Run(QStringList{"add-feed", QString::fromStdString(m_server.Url(path))} + extra);
        EXPECT_EQ(added.exitCode, 0) << added.err;
        return QString::fromStdString(added.out).trimmed();
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

TEST_F(CliCheckTest, AddCheckAndListAFeed) {
    m_server.Serve("/f.xml",
                   "<rss version=\"2.0\"><channel><title>Local news</title>"
                   "<item><title>First</title><pubDate>Wed, 05 Jan 2005 08:04:09 GMT</pubDate>"
                   "</item><item><title>Second</title></item></channel></rss>");
    const QString feedId = AddFeed("/f.xml", {"--group", "News"});
    EXPECT_EQ(feedId, "16");
    EXPECT_EQ(Run({"add-feed", QString::fromStdString(m_server.Url("/f.xml"))}).exitCode, 1);

    const RunResult first = Run({"check", feedId});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "16\tLocal news\t2 new items\n");
    EXPECT_EQ(Run({"check", feedId}).out, "16\tLocal news\t0 new items\n");

    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr("16\t2\t2\tLocal news\n"));
    const RunResult items = Run({"list-items", feedId});
    EXPECT_THAT(items.out, HasSubstr("\t2005-01-05 08:04:09\t0\tFirst\n"));
    EXPECT_THAT(items.out, HasSubstr("\t0\tSecond\n"));
}

TEST_F(CliCheckTest, FailuresArePrintedAndTheRunGoesOn) {
    m_server.ServeStatus("/gone.xml", 404);
    m_server.Serve("/ok.xml", "<rss><channel><title>OK</title><item><title>A</title></item>"
                              "</channel></rss>");
    const QString gone = AddFeed("/gone.xml");
    const QString ok = AddFeed("/ok.xml");
    const RunResult result = Run({"check", gone, ok});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr(gone.toStdString() + "\t\tfailed: HTTP 404"));
    EXPECT_THAT(result.out, HasSubstr(ok.toStdString() + "\tOK\t1 new items\n"));
}

TEST_F(CliCheckTest, BadArgumentsAreUsageErrors) {
    for (const QStringList& arguments :
         {QStringList{"check", "abc"}, QStringList{"check-all", "3"}, QStringList{"add-feed"},
          QStringList{"list-items"}, QStringList{"check", "--timeout", "0"}}) {
        const RunResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err, HasSubstr("Usage:"));
    }
    EXPECT_EQ(Run({"check", "999"}).exitCode, 1);
    EXPECT_EQ(Run({"add-feed", "http://x/", "--group", "No such group"}).exitCode, 1);
}

} // namespace
