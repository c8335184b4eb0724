#pragma once

#include "views/new_items_notice.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>

class DesktopNotifier;
class MainWindowContext;
class QSystemTrayIcon;

/// Desktop notifications about new items while the main window is out of sight: the checks
/// that end close together are told in one notice, never more than one a scheduler pass, and a
/// click on the notice shows its feed. A child of the main window.
class MainFormNotices : public QObject {
    Q_OBJECT
public:
    /// Notices go through `tray`; `restoreWindow` brings the window back for a clicked one.
    MainFormNotices(MainWindowContext& main, QSystemTrayIcon* tray,
                    std::function<void()> restoreWindow);

    /// A check of `feedId` stored `newItems` new items.
    void CollectNewItems(int feedId, int newItems);
    [[nodiscard]] DesktopNotifier* Notifier() const { return m_notifier; }

private:
    void SendCollectedNotice();
    /// The feed's stored icon at the size notices show, null when it has none.
    [[nodiscard]] QImage NoticeImage(int feedId) const;
    void ShowFeedFromNotice(int feedId);

    MainWindowContext& m_main;
    std::function<void()> m_restoreWindow;
    DesktopNotifier* m_notifier = nullptr;
    NewItemsBatch m_newItems;
    QTimer m_noticeTimer;
    qint64 m_lastNoticeMs = -1;
};
