#include "app/desktop_notifier.h"

#include "core/language.h"
#include "core/program_info.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
constexpr int kCallTimeoutMs = 2000;

/// The notification service's "image-data" hint: width, height, row stride, alpha, bits per
/// sample, channels and the RGBA rows, as its specification lays them out. Sent as pixels, not
/// as a file name, so no icon is ever written to disk for the service to read.
QVariant ImageDataHint(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument hint;
    hint.beginStructure();
    hint << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
         << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                       static_cast<qsizetype>(rgba.sizeInBytes()));
    hint.endStructure();
    return QVariant::fromValue(hint);
}

} // namespace

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* tray, QObject* parent, const QDBusConnection& bus)
    : QObject(parent), m_tray(tray), m_bus(bus) {
    if (m_tray != nullptr)
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (m_lastRoute == Route::Tray)
                Q_EMIT activated(m_feedId);
        });
}

void DesktopNotifier::Notify(const QString& summary, const QString& body, int feedId,
                             const QImage& image) {
    m_feedId = feedId;
    m_lastSummary = summary;
    if (NotifyThroughService(summary, body, image)) {
        m_lastRoute = Route::Service;
        return;
    }
    ShowInTray(summary, body, image);
}

void DesktopNotifier::ShowInTray(const QString& summary, const QString& body, const QImage& image) {
    m_lastRoute = Route::None;
    if (m_tray != nullptr && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        if (image.isNull())
            m_tray->showMessage(summary, body, QSystemTrayIcon::Information);
        else
            m_tray->showMessage(summary, body, QIcon(QPixmap::fromImage(image)));
        m_lastRoute = Route::Tray;
    }
}

bool DesktopNotifier::NotifyThroughService(const QString& summary, const QString& body,
                                           const QImage& image) {
    QDBusConnection& bus = m_bus;
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(kService).value())
        return false;
    if (!m_listening) {
        m_listening = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"),
                                  this, SLOT(OnActionInvoked(uint, QString)));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The body is plain text: feed titles must not be read as the service's markup.
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.nimbrel.Nimbrel")}};
    if (!image.isNull())
        hints.insert(QStringLiteral("image-data"), ImageDataHint(image));
    call << QString::fromUtf8(program_info::kProgramName) << m_shownId
         << QStringLiteral("org.nimbrel.Nimbrel") << summary << body.toHtmlEscaped()
         << QStringList{kDefaultAction, translate("LNG_Notification_Show")} << hints << -1;
    // Never wait for the service: a busy one must not hold up the window. Should it refuse,
    // the notice still reaches the tray.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body, image](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (reply.isError())
                    ShowInTray(summary, body, image);
                else
                    m_shownId = reply.value();
            });
    return true;
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    if (id == m_shownId && action == kDefaultAction)
        Q_EMIT activated(m_feedId);
}
