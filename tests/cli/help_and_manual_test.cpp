// The command line's own help against its manual page, and the answers that need no database.
#include "cli/cli_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

class CliHelpTest : public CliFixture {};

/// The manual page as a reader sees its words: font changes dropped, "\-" a minus.
QString ManualPageText(const char* name) {
    // The manual page is found through the test data directory: two levels up, then dist/.
    QFile page(QStringLiteral(NIMBREL_TEST_DATA_DIR "/../../dist/") + QString::fromLatin1(name));
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << name;
    QString text = QString::fromUtf8(page.readAll());
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    // Drops the \fB, \fI, \fR and \fP font escapes, so a word set in bold still matches as plain
    // text.
    text.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    return text;
}

// Returns the chosen capture group of every match in the order found, without duplicates.
// MultilineOption lets ^ match at the start of each line.
QStringList Matches(const QString& text, const QString& pattern, int group = 0) {
    QStringList found;
    for (auto match =
             QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
         match.hasNext();)
        found << match.next().captured(group);
    found.removeDuplicates();
    return found;
}

// The page is written by hand; this keeps it from falling behind the program's command table.
TEST_F(CliHelpTest, TheManualPageNamesEveryCommandAndOptionTheHelpNames) {
    const CliResult help = RunWithoutDatabase({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const QString overview = QString::fromStdString(help.out);
    // A command is a line that begins with two spaces and a lowercase name. The count of 32 must
    // change whenever a command is added or removed.
    const QStringList commands = Matches(overview, QStringLiteral(R"(^  ([a-z][a-z-]+))"), 1);
    EXPECT_EQ(commands.size(), 32) << commands.join(' ').toStdString();

    const QString page = ManualPageText("nimbrel-cli.1");
    QStringList options = Matches(overview, QStringLiteral("--[a-z][a-z-]*"));
    for (const QString& command : commands) {
        // Requires whitespace or a line end on both sides, so "check" is not satisfied by the text
        // "check-all".
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(command))
                        .match(page)
                        .hasMatch())
            << "the manual page lacks the command " << command.toStdString();
        const CliResult own = RunWithoutDatabase({command, "--help"});
        EXPECT_EQ(own.exitCode, 0) << command.toStdString();
        EXPECT_THAT(own.out, HasSubstr(" " + command.toStdString()));
        // Options are collected from the overview and from each command's own help, and each one
        // need only appear somewhere in the page.
        options += Matches(QString::fromStdString(own.out), QStringLiteral("--[a-z][a-z-]*"));
    }
    options.removeDuplicates();
    for (const QString& option : options)
        EXPECT_TRUE(page.contains(option))
            << "the manual page lacks the option " << option.toStdString();
}

TEST_F(CliHelpTest, VersionAndHelpNeedNoDatabaseAndSucceed) {
    const CliResult version = RunWithoutDatabase({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_THAT(version.out, ::testing::MatchesRegex("nimbrel-cli \\(Nimbrel Free\\) [0-9.]+\n"));

    const CliResult check = RunWithoutDatabase({"check", "--help"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_THAT(check.out, HasSubstr("Usage: nimbrel-cli"));
    EXPECT_THAT(check.out, HasSubstr("--timeout SECONDS"));
    EXPECT_EQ(check.err, "");
    // After "--" a search text may be "--help" itself.
    EXPECT_EQ(RunWithoutDatabase({"--db", Path("none.rdb"), "search", "--", "--help"}).exitCode, 0);
    // --json is refused before init, which lists nothing.
    EXPECT_EQ(RunWithoutDatabase({"--json", "init"}).exitCode, 2);
}

} // namespace
