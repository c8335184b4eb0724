#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

/// The freedesktop appearance portal's colour scheme, as `DesktopIsDark` hears it: asked once
/// without waiting, then followed as the user switches. Without a session bus or a portal it
/// never hears anything, and the palette alone decides.
class PortalColourScheme : public QObject {
    Q_OBJECT
public:
    explicit PortalColourScheme(QObject* parent);

    bool PrefersDark() const { return m_prefersDark; }

private Q_SLOTS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void Take(QVariant value);

    bool m_prefersDark = false;
};
