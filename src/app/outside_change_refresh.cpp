#include "app/outside_change_refresh.h"

#include "views/ui/feeds_page_controller.h"

#include <QDebug>

OutsideChangeRefresh::OutsideChangeRefresh(TSQLiteDatabase& db, FeedsPageController& feedsPage,
                                           QObject* parent)
    : QObject(parent), m_watcher(db), m_feedsPage(feedsPage) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Check(); });
    m_timer.start();
}

void OutsideChangeRefresh::Check() {
    // A timer slot must not throw into the event loop; a locked file is tried at the next tick.
    try {
        if (m_watcher.Poll())
            m_feedsPage.RefreshAfterOutsideChange();
    } catch (const std::exception& failure) {
        qWarning("Refreshing after an outside change failed: %s", failure.what());
    }
}
