#include "core/help_pages.h"

#include "core/program_info.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int kHelpWindowMinimumWidth = 500;

} // namespace

QUrl OnlineHelpUrl(const QString& page) {
    QString address =
        QString::fromLatin1(program_info::kHomePage) + QString::fromLatin1(kOnlineHelpScript);
    if (!page.isEmpty())
        address +=
            QStringLiteral("?help_page=") + QString::fromLatin1(QUrl::toPercentEncoding(page));
    // Strict parsing keeps the percent-encoding exactly as built above.
    return QUrl(address, QUrl::StrictMode);
}

QString LocalHelpPagePath(const QString& programDir, const QString& page) {
    // Page names come from our own code today, but the rule is cheap and keeps a later caller
    // from turning a page name into an arbitrary file for the browser.
    static const QRegularExpression plainHtmlName(
        QStringLiteral("\\A[A-Za-z0-9_-][A-Za-z0-9_.-]*\\.html\\z"));
    if (programDir.isEmpty() || !plainHtmlName.match(page).hasMatch())
        return {};
    return QDir::cleanPath(programDir + QStringLiteral("/help/") + page);
}

QUrl HelpPageAddress(const QString& programDir, const QString& page) {
    // The shipped pages have a contents page of their own.
    const QString local =
        LocalHelpPagePath(programDir, page.isEmpty() ? QString::fromLatin1(kLocalHelpIndex) : page);
    if (!local.isEmpty() && QFileInfo(local).isFile())
        return QUrl::fromLocalFile(local);
    return OnlineHelpUrl(page);
}

bool IsHelpPageAddress(const QUrl& url, const QString& programDir) {
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        return LocalHelpPagePath(programDir, file.fileName()) == QDir::cleanPath(file.filePath()) &&
               file.isFile();
    }
    const QUrl script = OnlineHelpUrl({});
    return url.scheme() == script.scheme() && url.host() == script.host() &&
           url.port() == script.port() && url.path() == script.path() && url.userInfo().isEmpty();
}

QRect HelpWindowGeometry(const QRect& screen) {
    const int width = std::max(screen.width() / 3, kHelpWindowMinimumWidth);
    const int height = static_cast<int>(static_cast<qint64>(screen.height()) * 85 / 100);
    const int top = (screen.height() - height) / 2;
    const int left = screen.width() - width;
    return {screen.x() + left, screen.y() + top, width, height};
}
