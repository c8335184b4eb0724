/*
 * Runs nginx as a TLS front for a plain HTTP backend, reached by a host name that clients map to a
 * loopback address. The constructor finds nginx and openssl, makes a self-signed certificate for
 * the name, picks a free port, writes a configuration under the folder, then starts nginx and
 * waits until it accepts. On any failure it stops and records the reason in m_error instead of
 * throwing. The destructor stops the nginx process.
 */
#include "support/tls_front.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

/// A port free on `address` now; 0 when none could be had.
int FreePort(const std::string& address) {
    // Binding port 0 lets the kernel pick a free port, which getsockname reads back; the socket is
    // closed before returning so nginx can bind that port itself.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return 0;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = 0;
    int port = 0;
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) == 1 &&
        bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
        socklen_t length = sizeof where;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&where), &length) == 0)
            port = ntohs(where.sin_port);
    }
    ::close(socket);
    return port;
}

bool Accepts(const std::string& address, int port) {
    // A completed connect means something is listening on the port; the constructor uses this to
    // tell when nginx is up.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return false;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    ::close(socket);
    return connected;
}

} // namespace

TlsFront::TlsFront(const QString& folder, const std::string& name, const std::string& address,
                   const std::string& backend, bool http2)
    : m_name(name), m_address(address) {
    // Given an explicit path list, findExecutable searches only there, so nginx is sought in
    // /usr/sbin and not on PATH.
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin"});
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (nginx.isEmpty() || openssl.isEmpty()) {
        m_error = QStringLiteral("nginx or openssl is not installed");
        return;
    }
    const QDir root(folder);
    root.mkpath(QStringLiteral("nginx/temp"));
    const QString prefix = root.filePath(QStringLiteral("nginx"));
    m_certificate = prefix + QStringLiteral("/cert.pem");
    const QString key = prefix + QStringLiteral("/key.pem");
    const QString host = QString::fromStdString(name);
    QProcess maker;
    maker.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key unencrypted so nginx loads it without a passphrase. The subjectAltName
    // entry lets a client that verifies the host name accept the certificate for `name`. Merged
    // channels let readAll capture openssl's messages for m_error.
    maker.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                          "/CN=" + host, "-addext", "subjectAltName=DNS:" + host, "-keyout", key,
                          "-out", m_certificate});
    const bool made = maker.waitForFinished(30000) && maker.exitStatus() == QProcess::NormalExit &&
                      maker.exitCode() == 0;
    if (!made) {
        m_error = QStringLiteral("openssl could not make a certificate: ") +
                  QString::fromLocal8Bit(maker.readAll());
        return;
    }
    m_port = FreePort(address);
    const QString listen = QStringLiteral("%1:%2 ssl%3")
                               .arg(QString::fromStdString(address))
                               .arg(m_port)
                               .arg(http2 ? QStringLiteral(" http2") : QString());
    const QString temp = prefix + QStringLiteral("/temp");
    // The pid file, error log and every temporary directory point under prefix, so nginx writes
    // nothing elsewhere. The upstream keepalive, with HTTP/1.1 and an empty Connection header,
    // lets nginx reuse its connections to the backend.
    const QString config =
        QStringLiteral(
            "worker_processes 1;\n"
            "pid %1/nginx.pid;\n"
            "error_log %1/error.log warn;\n"
            "events { worker_connections 4096; }\n"
            "http {\n"
            "  access_log off;\n"
            "  client_body_temp_path %2/body; proxy_temp_path %2/proxy;\n"
            "  fastcgi_temp_path %2/fastcgi; uwsgi_temp_path %2/uwsgi; scgi_temp_path %2/scgi;\n"
            "  upstream feeds { server %3; keepalive 128; }\n"
            "  server {\n"
            "    listen %4;\n"
            "    server_name %5;\n"
            "    ssl_certificate %6; ssl_certificate_key %7;\n"
            "    keepalive_requests 100000;\n"
            "    http2_max_concurrent_streams 128;\n"
            "    location / {\n"
            "      proxy_pass http://feeds; proxy_http_version 1.1;\n"
            "      proxy_set_header Connection \"\"; proxy_set_header Host $host;\n"
            "    }\n"
            "  }\n"
            "}\n")
            .arg(prefix, temp, QString::fromStdString(backend), listen, host, m_certificate, key);
    QFile file(prefix + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write the nginx configuration");
        return;
    }
    file.close();
    m_nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "daemon off;" keeps nginx as the child that QProcess tracks, so the destructor can stop it.
    m_nginx.start(nginx, {"-p", prefix, "-c", file.fileName(), "-g", "daemon off;"});
    // Polls every 10 ms for up to about two seconds, and gives up early if nginx has already
    // exited, for instance on a bad configuration.
    for (int i = 0; i < 200 && !Accepts(address, m_port); ++i) {
        if (m_nginx.state() == QProcess::NotRunning)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Accepts(address, m_port))
        m_error = QStringLiteral("nginx did not start (see %1/error.log)").arg(prefix);
}

TlsFront::~TlsFront() {
    if (m_nginx.state() != QProcess::NotRunning) {
        // terminate sends SIGTERM first; kill follows if nginx is still running after five
        // seconds, and the last wait lets the process be collected.
        m_nginx.terminate();
        if (!m_nginx.waitForFinished(5000))
            m_nginx.kill();
        m_nginx.waitForFinished(1000);
    }
}

std::string TlsFront::Url(const std::string& path) const {
    // The URL uses the name rather than the address so that it matches the certificate; clients
    // reach the address through ResolveEntry.
    return "https://" + m_name + ":" + std::to_string(m_port) + path;
}

// Uses the same NAME:PORT:ADDRESS form as LoopbackFeeds::ResolveEntries.
std::string TlsFront::ResolveEntry() const {
    return m_name + ":" + std::to_string(m_port) + ":" + m_address;
}
