#pragma once

#include <QProcess>
#include <QString>

#include <string>

/// nginx serving HTTPS on a loopback address under a made-up host name, with HTTP/2 or with
/// HTTP/1.1 only, handing every request on to a plain-HTTP server: a far-away feed host as
/// the network shows one, for benchmarks. The certificate is made for the run (openssl) and
/// trusted only by a client told to trust `CertificateFile()`. nginx runs from construction
/// until destruction, as a child of this process.
class TlsFront {
public:
    TlsFront(const QString& folder, const std::string& name, const std::string& address,
             const std::string& backend, bool http2);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    /// Empty when running; why not otherwise.
    [[nodiscard]] const QString& Error() const { return m_error; }
    [[nodiscard]] int Port() const { return m_port; }
    [[nodiscard]] std::string CertificateFile() const { return m_certificate.toStdString(); }
    /// "https://NAME:PORT" + path.
    [[nodiscard]] std::string Url(const std::string& path) const;
    /// "NAME:PORT:ADDRESS", for libcurl's resolve override.
    [[nodiscard]] std::string ResolveEntry() const;

private:
    std::string m_name;
    std::string m_address;
    int m_port = 0;
    QString m_certificate;
    QString m_error;
    QProcess m_nginx;
};
