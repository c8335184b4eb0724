// Desktop notifications about new items while the main window is out of sight.
#include "app/desktop_notifier.h"
#include "app/main_form.h"
#include "retrieval/feed_retrieval.h"
#include "views/feed_lists.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/main_pages.h"

#include <QComboBox>
#include <QDateTime>

namespace {

/// Checks that end within this time of each other are told in one notice.
constexpr int kGatherMs = 1500;
/// The scheduler's pass: never more than one notice in that time.
constexpr qint64 kNoticeSpacingMs = 30000;

} // namespace

void TMainForm::SetUpNotices() {
    m_notifier = new DesktopNotifier(m_tray, this);
    connect(m_notifier, &DesktopNotifier::activated, this,
            [this](int feedId) { ShowFeedFromNotice(feedId); });
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kGatherMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { SendCollectedNotice(); });
}

void TMainForm::CollectNewItems(int feedId, int newItems) {
    // Someone looking at the window sees the new counts there.
    if (newItems <= 0 || !m_settings.desktopNotifications || (isVisible() && isActiveWindow()))
        return;
    QString title = QStringLiteral("#%1").arg(feedId);
    if (m_db) {
        try {
            if (const std::optional<FeedRowRefresh> row = FeedRowById(*m_db, feedId))
                title = row->row.title;
        } catch (const std::exception&) {
            // Told without its title.
        }
    }
    m_newItems.Add(feedId, title, newItems);
    if (!m_noticeTimer.isActive())
        m_noticeTimer.start(kGatherMs);
}

void TMainForm::SendCollectedNotice() {
    if (m_newItems.IsEmpty())
        return;
    // The round of checks is still running: its later feeds belong in the same notice.
    if (m_retrieval && !m_retrieval->AllIdle()) {
        m_noticeTimer.start(kGatherMs);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_lastNoticeMs >= 0 && now - m_lastNoticeMs < kNoticeSpacingMs) {
        m_noticeTimer.start(static_cast<int>(kNoticeSpacingMs - (now - m_lastNoticeMs)));
        return;
    }
    if (!m_settings.desktopNotifications) {
        (void)m_newItems.Take();
        return;
    }
    const NewItemsBatch::Notice notice = m_newItems.Take();
    m_lastNoticeMs = now;
    m_notifier->Notify(notice.summary, notice.body, notice.feedId);
}

void TMainForm::ShowFeedFromNotice(int feedId) {
    RestoreFromTray();
    if (!m_feedsPage)
        return;
    m_pages->setCurrentIndex(static_cast<int>(MainPage::Feeds));
    ReportingFailures([this, feedId] {
        int row = m_feedsPage->FeedModel()->LastRowOf(feedId);
        if (row < 0) {
            // The feed is in another group: the all-feeds entry lists every feed.
            m_feedsPage->GroupSelector()->setCurrentIndex(0);
            m_feedsPage->FillFeedList();
            row = m_feedsPage->FeedModel()->LastRowOf(feedId);
        }
        if (row >= 0)
            m_feedsPage->SelectFeedRow(row);
    });
}
