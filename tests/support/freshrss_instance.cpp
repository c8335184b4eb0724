/*
 * Starts, restarts and stops a throw-away FreshRSS server through shell scripts in the test-server
 * folder, and talks to its Google Reader API with httplib. Start picks a loopback port and runs
 * freshrss-up.sh with a new temporary data folder and that port. It keeps the KEY=VALUE lines the
 * script prints, and GREADER and AUTH must be among them. Those values, the data folder and the
 * port are the state every later call shares: Get, Post and WaitForApi send AUTH (Post also
 * TOKEN), while Refresh, Stop and the destructor hand the folder to the other scripts. Restart
 * launches PHP's server directly on the same port, so it is used once Stop has let that port go.
 */
#include "support/freshrss_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

std::string ScriptsFolder() {
    // A non-empty NIMBREL_TEST_SERVERS wins; otherwise the folder is the one fixed at build time.
    if (const char* own = std::getenv("NIMBREL_TEST_SERVERS"); own != nullptr && *own != '\0')
        return own;
    return NIMBREL_TEST_SERVERS_DIR;
}

// Binds to port 0 on loopback so the kernel assigns a free port, then reads that number back and
// closes the socket. The port can be taken again before the server binds it, which is why Start
// retries. The result is 0 if the socket cannot be made, bound or read.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A script that outlives the timeout (60 s by default) is killed and reported with exit code -1
// and "did not finish". A crash also gives -1, so only 0 means success.
Run RunScript(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace

std::unique_ptr<FreshRssInstance> FreshRssInstance::Start(std::string& why) {
    const std::string scripts = ScriptsFolder();
    if (!QFileInfo(QString::fromStdString(scripts + "/freshrss-up.sh")).isExecutable()) {
        why = "no FreshRSS test server at " + scripts +
              " (set NIMBREL_TEST_SERVERS to the folder of freshrss-up.sh)";
        return nullptr;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty()) {
        why = "PHP is not installed (scripts/install-deps installs it)";
        return nullptr;
    }
    std::unique_ptr<FreshRssInstance> instance(new FreshRssInstance);
    instance->m_scripts = scripts;
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must sit in a writable buffer
    // and the folder name is read back from it.
    const QString base = QDir::tempPath() + QStringLiteral("/nimbrel-freshrss-XXXXXX");
    QByteArray pattern = base.toLocal8Bit();
    if (::mkdtemp(pattern.data()) == nullptr) {
        why = "cannot make a temporary folder";
        return nullptr;
    }
    // The script wants the folder empty or absent; it makes it again.
    instance->m_dataDir = pattern.toStdString();
    // Each of the up to three attempts asks for a new port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        instance->m_port = FreePort();
        const Run up = RunScript(
            QString::fromStdString(scripts + "/freshrss-up.sh"),
            {QString::fromStdString(instance->m_dataDir), QString::number(instance->m_port)});
        if (up.exitCode == 0) {
            for (const QString& line : QString::fromStdString(up.out).split(QLatin1Char('\n'))) {
                // Only lines with '=' after at least one character count; a later line with the
                // same key overwrites an earlier one.
                const qsizetype equals = line.indexOf(QLatin1Char('='));
                if (equals > 0)
                    instance->m_values[line.left(equals).toStdString()] =
                        line.mid(equals + 1).toStdString();
            }
            // Only GREADER and AUTH are required here. The other accessors and Post use at(),
            // which throws if their keys were never printed.
            if (instance->m_values.contains("GREADER") && instance->m_values.contains("AUTH"))
                return instance;
        }
        // `why` is overwritten on each failed try, so after three it holds the last error; a run
        // that exited 0 but lacked the keys leaves an empty stderr.
        why = "freshrss-up.sh failed: " + up.err;
        // A port taken between our look and the server's start: clean up and try another.
        RunScript(QString::fromStdString(scripts + "/freshrss-down.sh"),
                  {QString::fromStdString(instance->m_dataDir)});
        // The down script may remove the data folder, so it is made again, empty, for the next
        // try.
        QDir().mkpath(QString::fromStdString(instance->m_dataDir));
    }
    // Returning null destroys the instance, so its destructor runs freshrss-down.sh once more with
    // the folder and the last port.
    instance->m_values.clear();
    return nullptr;
}

FreshRssInstance::~FreshRssInstance() {
    // Without --keep, the down script also removes the data, unlike Stop.
    RunScript(QString::fromStdString(m_scripts + "/freshrss-down.sh"),
              {QString::fromStdString(m_dataDir), QString::number(m_port)});
}

void FreshRssInstance::Refresh() {
    const Run run = RunScript(QString::fromStdString(m_scripts + "/freshrss-refresh.sh"),
                              {QString::fromStdString(m_dataDir)});
    // A failed refresh throws, so a test cannot go on against feeds that were never fetched.
    if (run.exitCode != 0)
        throw std::runtime_error("freshrss-refresh.sh failed: " + run.err);
}

void FreshRssInstance::Stop() {
    RunScript(
        QString::fromStdString(m_scripts + "/freshrss-down.sh"),
        {QString::fromStdString(m_dataDir), QString::number(m_port), QStringLiteral("--keep")});
}

void FreshRssInstance::Restart() {
    // As freshrss-up.sh starts it: PHP's own server in a session of its own, whose id the
    // down script finds in server.pid.
    const QString data = QString::fromStdString(m_dataDir);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The data path and PHP's temporary files both point into the instance folder; the
    // worker-count variable is removed from the inherited environment.
    environment.insert(QStringLiteral("DATA_PATH"), data);
    environment.insert(QStringLiteral("TMPDIR"), data + QStringLiteral("/tmp"));
    environment.remove(QStringLiteral("PHP_CLI_SERVER_WORKERS"));
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral("setsid"));
    // The tree the instance was made from, as the up script wrote it down.
    QString source = QString::fromStdString(m_scripts) + QStringLiteral("/freshrss-1.24.3");
    // A SRC= line in instance.env overrides the default tree. Without the file or the line, the
    // folder under the scripts path is used.
    QFile settings(data + QStringLiteral("/instance.env"));
    if (settings.open(QIODevice::ReadOnly))
        for (const QByteArray& line : settings.readAll().split('\n'))
            if (line.startsWith("SRC="))
                source = QString::fromLocal8Bit(line.mid(4));
    process.setArguments({QStringLiteral("php"), QStringLiteral("-d"),
                          QStringLiteral("session.save_path=") + data + QStringLiteral("/tmp"),
                          QStringLiteral("-S"),
                          QStringLiteral("127.0.0.1:") + QString::number(m_port),
                          QStringLiteral("-t"), source + QStringLiteral("/p")});
    // Both streams append to the same log, so output from earlier runs is kept.
    process.setStandardOutputFile(data + QStringLiteral("/server.log"), QIODevice::Append);
    process.setStandardErrorFile(data + QStringLiteral("/server.log"), QIODevice::Append);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw std::runtime_error("cannot start PHP again");
    QFile pidFile(data + QStringLiteral("/server.pid"));
    // Truncating replaces the pid of the server that Stop ended with the new one.
    if (pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        pidFile.write(QByteArray::number(pid) + '\n');
    pidFile.close();
    if (!WaitForApi())
        throw std::runtime_error("FreshRSS did not come back");
}

bool FreshRssInstance::WaitForApi() {
    // Up to 100 tries, each with a 1 s connect timeout and a 50 ms pause. The token request
    // succeeds only once the API is serving and the stored AUTH is still valid.
    for (int attempt = 0; attempt < 100; ++attempt) {
        httplib::Client client("127.0.0.1", m_port);
        client.set_connection_timeout(std::chrono::seconds(1));
        if (const auto answer =
                client.Get("/api/greader.php/reader/api/0/token",
                           {{"Authorization", "GoogleLogin auth=" + m_values["AUTH"]}});
            answer && answer->status == 200)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string FreshRssInstance::Get(const std::string& path) {
    httplib::Client client("127.0.0.1", m_port);
    // Every path is prefixed with the API root. A transport failure or any status other than 200
    // throws, and only the body is returned.
    const auto answer = client.Get("/api/greader.php" + path,
                                   {{"Authorization", "GoogleLogin auth=" + m_values.at("AUTH")}});
    if (!answer || answer->status != 200)
        throw std::runtime_error("FreshRSS GET " + path + " failed");
    return answer->body;
}

std::string FreshRssInstance::Post(const std::string& path, const std::string& form) {
    httplib::Client client("127.0.0.1", m_port);
    const auto answer = client.Post(
        "/api/greader.php" + path, {{"Authorization", "GoogleLogin auth=" + m_values.at("AUTH")}},
        form + "&T=" + m_values.at("TOKEN"), "application/x-www-form-urlencoded");
    if (!answer || answer->status != 200)
        throw std::runtime_error("FreshRSS POST " + path + " failed");
    return answer->body;
}
