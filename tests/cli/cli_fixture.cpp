/*
 * Starts nimbrel-cli as a child process for the CLI tests and collects what it printed. Run and
 * Start add the settings-file option and a --db path inside the fixture's temporary folder, while
 * RunWithoutDatabase adds only the settings option. All three go through StartProgram, which
 * applies m_environment and the optional m_wrapper command. Finish waits for the process and packs
 * the exit code, standard output and standard error into a CliResult.
 */
#include "cli/cli_fixture.h"

#include "store/sqlite_database.h"

namespace {

const QString kProgram = QStringLiteral(NIMBREL_BIN_DIR "/nimbrel-cli");

} // namespace

CliResult CliFixture::Finish(QProcess& process) {
    // Waits at most 60000 ms. On a timeout the failure is recorded, but the result is still
    // returned, so the caller's own checks run as well.
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << "nimbrel-cli did not end within a minute";
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

CliResult CliFixture::Run(const QStringList& arguments, const QString& database,
                          const QByteArray& input) const {
    QProcess process;
    Start(process, arguments, database);
    if (!input.isEmpty())
        process.write(input);
    // Closing standard input gives the program end of file, so a command that reads its input ends
    // instead of waiting out the timeout.
    process.closeWriteChannel();
    return Finish(process);
}

CliResult CliFixture::RunWithoutDatabase(const QStringList& arguments) const {
    QProcess process;
    StartProgram(process, Settings() + arguments);
    process.closeWriteChannel();
    return Finish(process);
}

void CliFixture::Start(QProcess& process, const QStringList& arguments,
                       const QString& database) const {
    StartProgram(process,
                 Settings() + QStringList{QStringLiteral("--db"), Path(database)} + arguments);
}

void CliFixture::StartProgram(QProcess& process, const QStringList& arguments) const {
    process.setProcessEnvironment(m_environment);
    if (m_wrapper.isEmpty()) {
        process.start(kProgram, arguments);
        return;
    }
    // The wrapper's first word becomes the program, and the CLI path becomes one of its arguments.
    // For example, {setpriv, --clear-groups} runs "setpriv --clear-groups <bin>/nimbrel-cli
    // --settings … ARGUMENTS".
    process.start(m_wrapper.front(), m_wrapper.mid(1) + QStringList{kProgram} + arguments);
}

void CliFixture::InitDatabase() const {
    const CliResult init = Run({QStringLiteral("init")});
    ASSERT_EQ(init.exitCode, 0) << init.err;
}

std::unique_ptr<TSQLiteDatabase> CliFixture::Open() const {
    return std::make_unique<TSQLiteDatabase>(DatabasePath().toStdString());
}
