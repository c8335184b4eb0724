#include "app/desktop_notifier.h"

#include "core/language.h"
#include "core/program_info.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
constexpr int kCallTimeoutMs = 2000;

} // namespace

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* tray, QObject* parent, const QDBusConnection& bus)
    : QObject(parent), m_tray(tray), m_bus(bus) {
    if (m_tray != nullptr)
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (m_lastRoute == Route::Tray)
                Q_EMIT activated(m_feedId);
        });
}

void DesktopNotifier::Notify(const QString& summary, const QString& body, int feedId) {
    m_feedId = feedId;
    m_lastSummary = summary;
    if (NotifyThroughService(summary, body)) {
        m_lastRoute = Route::Service;
        return;
    }
    ShowInTray(summary, body);
}

void DesktopNotifier::ShowInTray(const QString& summary, const QString& body) {
    m_lastRoute = Route::None;
    if (m_tray != nullptr && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(summary, body, QSystemTrayIcon::Information);
        m_lastRoute = Route::Tray;
    }
}

bool DesktopNotifier::NotifyThroughService(const QString& summary, const QString& body) {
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
    call << QString::fromUtf8(program_info::kProgramName) << m_shownId
         << QStringLiteral("org.nimbrel.Nimbrel") << summary << body.toHtmlEscaped()
         << QStringList{kDefaultAction, translate("LNG_Notification_Show")}
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("org.nimbrel.Nimbrel")}}
         << -1;
    // Never wait for the service: a busy one must not hold up the window. Should it refuse,
    // the notice still reaches the tray.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (reply.isError())
                    ShowInTray(summary, body);
                else
                    m_shownId = reply.value();
            });
    return true;
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    if (id == m_shownId && action == kDefaultAction)
        Q_EMIT activated(m_feedId);
}
