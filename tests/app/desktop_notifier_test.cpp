// Notices through the desktop's notification service, on a private message bus.
#include "app/desktop_notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <tuple>

namespace {

/// Stands in for the desktop's notification service and remembers what it was asked. A
/// virtual object answers every call itself, so the test needs no generated meta-object code.
class FakeNotifications : public QDBusVirtualObject {
public:
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    uint replaces = 99;

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != u"Notify" || message.arguments().size() != 8)
            return false;
        const QList<QVariant> arguments = message.arguments();
        replaces = arguments[1].toUInt();
        summary = arguments[3].toString();
        body = arguments[4].toString();
        actions = arguments[5].toStringList();
        hints = qdbus_cast<QVariantMap>(arguments[6]);
        connection.send(message.createReply(QVariant::fromValue(42u)));
        return true;
    }
};

} // namespace

TEST(DesktopNotifier, NoticeGoesToTheServiceAndItsClickNamesTheFeed) {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is needed (Debian package dbus-daemon)";
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    QDBusConnection serviceSide = QDBusConnection::connectToBus(address, "notification-service");
    ASSERT_TRUE(serviceSide.isConnected());
    FakeNotifications service;
    ASSERT_TRUE(serviceSide.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(serviceSide.registerVirtualObject("/org/freedesktop/Notifications", &service));

    {
        QDBusConnection programSide = QDBusConnection::connectToBus(address, "program");
        DesktopNotifier notifier(nullptr, nullptr, programSide);
        QSignalSpy clicked(&notifier, &DesktopNotifier::activated);
        notifier.Notify("3 new items", "<b>Alpha</b> (3)", 17);
        EXPECT_EQ(notifier.LastRoute(), DesktopNotifier::Route::Service);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.summary.isEmpty(); }, 5000));
        EXPECT_EQ(service.summary, "3 new items");
        EXPECT_EQ(service.body, "&lt;b&gt;Alpha&lt;/b&gt; (3)"); // titles are never markup
        EXPECT_EQ(service.actions.value(0), "default");
        EXPECT_EQ(service.replaces, 0u);
        EXPECT_FALSE(service.hints.contains("image-data"));

        // A click on another program's notice is not ours; a click on ours names the feed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.NoticeId() == 42u; }, 5000));
        for (const uint id : {7u, 42u}) {
            QDBusMessage signal = QDBusMessage::createSignal(
                "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
            signal << id << QString("default");
            serviceSide.send(signal);
        }
        ASSERT_TRUE(clicked.wait(5000));
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.first().value(0).toInt(), 17);

        // The next notice replaces the one still on screen.
        // It carries the feed's icon as pixels.
        QImage icon(3, 2, QImage::Format_RGBA8888);
        icon.fill(QColor(10, 20, 30, 255));
        notifier.Notify("1 new item", "Beta (1)", 18, icon);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.summary == "1 new item"; }, 5000));
        EXPECT_EQ(service.replaces, 42u);
        ASSERT_TRUE(service.hints.contains("image-data"));
        const auto image = service.hints.value("image-data").value<QDBusArgument>();
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray pixels;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
        image.endStructure();
        EXPECT_EQ(std::tuple(width, height, alpha, bits, channels), std::tuple(3, 2, true, 8, 4));
        ASSERT_EQ(pixels.size(), stride * height);
        EXPECT_EQ(pixels.left(4), QByteArray("\x0a\x14\x1e\xff"));
    }
    QDBusConnection::disconnectFromBus("program");
    QDBusConnection::disconnectFromBus("notification-service");
    bus.terminate();
    bus.waitForFinished(5000);
}

// Without a notification service the notice has nowhere to go but the tray.
TEST(DesktopNotifier, WithoutAServiceTheTrayIsTried) {
    QDBusConnection nowhere = QDBusConnection::connectToBus("unix:path=/nonexistent", "nowhere");
    DesktopNotifier notifier(nullptr, nullptr, nowhere);
    notifier.Notify("3 new items", "Alpha (3)", 17);
    EXPECT_EQ(notifier.LastRoute(), DesktopNotifier::Route::None); // no tray in this test
    EXPECT_EQ(notifier.LastSummary(), "3 new items");
    QDBusConnection::disconnectFromBus("nowhere");
}
