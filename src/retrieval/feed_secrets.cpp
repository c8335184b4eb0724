/*
 * Keeps feed login passwords in the desktop's secret store through QtKeychain. Each
 * DesktopSecretStore request creates one QKeychain job under the program's service name and runs
 * it to the end with RunJob's local event loop. The job's error is then mapped to a SecretResult,
 * with Explain turning store-unavailable errors into a message asking the user to start a keyring.
 * FeedLoginKey builds the key those requests are filed under, one per user and origin.
 */
#include "retrieval/feed_secrets.h"

#include <QEventLoop>
#include <QUrl>
#include <qt6keychain/keychain.h>

namespace {

/// The name the program's secrets are filed under in the store.
const QString kService = QStringLiteral("Nimbrel Free feed logins");

// The library's detail is added in parentheses only when it is non-empty.
QString NoStore(const QString& detail) {
    return QStringLiteral("no password store is available on this desktop%1; start the "
                          "desktop's keyring (a Secret Service such as GNOME Keyring or "
                          "KWallet) in the desktop session and try again")
        .arg(detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
}

QString Explain(const QKeychain::Job& job) {
    // A missing backend and refused access all map to the start-a-keyring message, with the
    // library's text as detail.
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return NoStore(job.errorString());
    case QKeychain::OtherError:
        // Where no Secret Service answers (no session bus, or no keyring on it), the library
        // says no more than "Unknown error".
        if (job.errorString().isEmpty() || job.errorString() == u"Unknown error")
            return NoStore({});
        break;
    default:
        break;
    }
    // Any other error passes on the library's own text.
    return QStringLiteral("the password store failed: %1").arg(job.errorString());
}

/// Starts the job and waits for it on the calling thread.
void RunJob(QKeychain::Job& job) {
    QEventLoop wait;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, &QEventLoop::quit);
    // The job lives on the caller's stack, so automatic deletion is turned off before it starts.
    job.setAutoDelete(false);
    job.start();
    // Blocks the calling thread until the job finishes, while this loop processes that thread's
    // events.
    wait.exec();
}

class DesktopSecretStore final : public SecretStore {
public:
    SecretResult Read(const QString& key) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        RunJob(job);
        // A missing entry counts as success with no secret, which is distinct from a failure.
        if (job.error() == QKeychain::EntryNotFound)
            return {true, std::nullopt, {}};
        if (job.error() != QKeychain::NoError)
            return {false, std::nullopt, Explain(job)};
        return {true, job.textData().toStdString(), {}};
    }
    SecretResult Write(const QString& key, const std::string& secret) override {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(QString::fromStdString(secret));
        RunJob(job);
        if (job.error() != QKeychain::NoError)
            return {false, std::nullopt, Explain(job)};
        return {true, std::nullopt, {}};
    }
    SecretResult Remove(const QString& key) override {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        RunJob(job);
        // Deleting an entry that does not exist counts as success.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            return {false, std::nullopt, Explain(job)};
        return {true, std::nullopt, {}};
    }
};

} // namespace

std::unique_ptr<SecretStore> MakeDesktopSecretStore() {
    return std::make_unique<DesktopSecretStore>();
}

QString FeedLoginKey(const std::string& feedUrl, const std::string& user) {
    const QUrl url(QString::fromStdString(feedUrl));
    // An empty user or a hostless address gives an empty key.
    if (user.empty() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return QStringLiteral("%1 at %2://%3:%4")
        .arg(QString::fromStdString(user), scheme, url.host().toLower(), QString::number(port));
}
