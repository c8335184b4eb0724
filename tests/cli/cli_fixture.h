#pragma once

#include "support/local_http_server.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

class TSQLiteDatabase;

/// What one run of the command line gave.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// A fresh folder with a settings file name and a database in it, a feed server on this
/// machine, and `nimbrel-cli` run against them as a user would run it. The settings file is
/// never written by the command line, so every run reads the built-in settings.
class CliFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    /// `nimbrel-cli --settings … --db <database in the folder> ARGUMENTS`, with `input` on its
    /// standard input (closed after it).
    CliResult Run(const QStringList& arguments, const QString& database = QStringLiteral("c.rdb"),
                  const QByteArray& input = {}) const;
    /// `nimbrel-cli --settings … ARGUMENTS`: for runs that name their database themselves, or
    /// none.
    CliResult RunWithoutDatabase(const QStringList& arguments) const;
    /// Starts the same command as `Run` without waiting, for runs side by side.
    void Start(QProcess& process, const QStringList& arguments,
               const QString& database = QStringLiteral("c.rdb")) const;
    /// Creates the default database through `init`.
    void InitDatabase() const;

    [[nodiscard]] QString Path(const QString& name) const { return m_dir.filePath(name); }
    [[nodiscard]] QString DatabasePath() const { return Path(QStringLiteral("c.rdb")); }
    /// The server's address for `path`, as an argument.
    [[nodiscard]] QString Url(const std::string& path) const {
        return QString::fromStdString(m_server.Url(path));
    }
    /// A connection of the test's own to the default database.
    [[nodiscard]] std::unique_ptr<TSQLiteDatabase> Open() const;

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    /// The environment the program runs in; the test's own unless a test changes it.
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    /// A command the program is run through (such as one that runs it as another user),
    /// empty to run it directly.
    QStringList m_wrapper;

private:
    [[nodiscard]] QStringList Settings() const {
        return {QStringLiteral("--settings"), Path(QStringLiteral("settings.ini"))};
    }
    void StartProgram(QProcess& process, const QStringList& arguments) const;
    static CliResult Finish(QProcess& process);
};
