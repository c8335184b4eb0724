#pragma once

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
    DesktopNotifier(QSystemTrayIcon* tray, QObject* parent);

    /// Shows `summary` and `body`; a click reports `feedId`.
    void Notify(const QString& summary, const QString& body, int feedId);

    /// How the last notice went out.
    enum class Route { None, Service, Tray };
    [[nodiscard]] Route LastRoute() const { return m_lastRoute; }
    [[nodiscard]] QString LastSummary() const { return m_lastSummary; }

Q_SIGNALS:
    /// The user clicked the notice about `feedId`.
    void activated(int feedId);

private Q_SLOTS:
    // Connected by name: D-Bus signals reach only slots the meta-object system knows.
    void OnActionInvoked(uint id, const QString& action);

private:
    bool NotifyThroughService(const QString& summary, const QString& body);

    QSystemTrayIcon* m_tray;
    uint m_shownId = 0;
    int m_feedId = 0;
    bool m_listening = false;
    Route m_lastRoute = Route::None;
    QString m_lastSummary;
};
