/*
 * Reports whether the desktop is dark by combining the application palette with the freedesktop
 * portal's colour-scheme setting. PortalColourScheme subscribes to the portal's SettingChanged
 * signal and sends one asynchronous Read. Both paths end in Take, which stores the result in
 * m_prefersDark. DesktopIsDark creates that object once and reads its latest result without
 * waiting.
 */
#include "views/ui/desktop_colour_scheme.h"

#include "views/ui/portal_colour_scheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPalette>

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColourScheme[] = "color-scheme";
constexpr uint kPreferDark = 1;

} // namespace

PortalColourScheme::PortalColourScheme(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, no portal is asked and the preference keeps its initial value.
    if (!bus.isConnected())
        return;
    bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                QString::fromLatin1(kSettingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(SettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QString::fromLatin1(kSettingsInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColourScheme);
    // asyncCall does not block; the watcher delivers the reply later through its finished signal.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (!reply.isError())
                    Take(reply.value().variant());
                // deleteLater, because the watcher is still inside its own signal.
                call->deleteLater();
            });
}

void PortalColourScheme::SettingChanged(const QString& group, const QString& key,
                                        const QDBusVariant& value) {
    // The signal carries every portal setting change, and only the appearance colour scheme is
    // taken.
    if (group == QLatin1String(kAppearance) && key == QLatin1String(kColourScheme))
        Take(value.variant());
}

void PortalColourScheme::Take(QVariant value) {
    // Read answers a variant inside a variant; the change signal one variant.
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // Any value other than kPreferDark counts as not dark, including one that does not convert and
    // so reads as 0.
    m_prefersDark = value.toUInt() == kPreferDark;
}

bool IsDarkPalette(const QPalette& palette) {
    // A window lighter than its text means a light palette.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

bool DesktopIsDark() {
    // Created on the first call and parented to qApp, which starts the portal query. Until the
    // answer arrives, only the palette decides.
    static PortalColourScheme* portal = new PortalColourScheme(qApp);
    return IsDarkPalette(QApplication::palette()) || portal->PrefersDark();
}
