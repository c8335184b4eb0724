#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

/// Shows a desktop notification through the session's freedesktop notification service
/// (org.freedesktop.Notifications over D-Bus), or as the tray icon's message where no such
/// service runs. A click on it (its default action) is reported as `activated` with the feed
/// the notice was about. A later notice replaces the one still on screen. Main thread only.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    /// `bus` is where the notification service is looked for: the session bus, unless a test
    /// gives a bus of its own.
    DesktopNotifier(QSystemTrayIcon* tray, QObject* parent,
                    const QDBusConnection& bus = QDBusConnection::sessionBus());

    /// Shows `summary` and `body`, with `image` (the feed's icon) when it is not null; a click
    /// reports `feedId`.
    void Notify(const QString& summary, const QString& body, int feedId, const QImage& image = {});

    /// How the last notice went out.
    enum class Route { None, Service, Tray };
    [[nodiscard]] Route LastRoute() const { return m_lastRoute; }
    [[nodiscard]] QString LastSummary() const { return m_lastSummary; }
    /// The service's id of the notice on screen, 0 before the service has answered.
    [[nodiscard]] uint NoticeId() const { return m_shownId; }

Q_SIGNALS:
    /// The user clicked the notice about `feedId`.
    void activated(int feedId);

private Q_SLOTS:
    // Connected by name: D-Bus signals reach only slots the meta-object system knows.
    void OnActionInvoked(uint id, const QString& action);

private:
    bool NotifyThroughService(const QString& summary, const QString& body, const QImage& image);
    void ShowInTray(const QString& summary, const QString& body, const QImage& image);

    QSystemTrayIcon* m_tray;
    QDBusConnection m_bus;
    uint m_shownId = 0;
    int m_feedId = 0;
    bool m_listening = false;
    Route m_lastRoute = Route::None;
    QString m_lastSummary;
};
