#include "app/main_form_notices.h"

#include "app/desktop_notifier.h"
#include "app/main_window_context.h"
#include "retrieval/feed_icons.h"
#include "retrieval/feed_retrieval.h"
#include "views/feed_lists.h"
#include "views/ui/feed_icon_images.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/main_pages.h"

#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QMainWindow>

namespace {

/// Checks that end within this time of each other are told in one notice.
constexpr int kGatherMs = 1500;
/// The scheduler's pass: never more than one notice in that time.
constexpr qint64 kNoticeSpacingMs = 30000;
/// Notification services show pictures at about this size.
constexpr int kNoticeIconSide = 48;

} // namespace

MainFormNotices::MainFormNotices(MainWindowContext& main, QSystemTrayIcon* tray,
                                 std::function<void()> restoreWindow)
    : QObject(main.Window()), m_main(main), m_restoreWindow(std::move(restoreWindow)) {
    m_notifier = new DesktopNotifier(tray, this);
    connect(m_notifier, &DesktopNotifier::activated, this,
            [this](int feedId) { ShowFeedFromNotice(feedId); });
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kGatherMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { SendCollectedNotice(); });
}

void MainFormNotices::CollectNewItems(int feedId, int newItems) {
    // Someone looking at the window sees the new counts there.
    const QMainWindow* window = m_main.Window();
    if (newItems <= 0 || !m_main.Settings().desktopNotifications ||
        (window->isVisible() && window->isActiveWindow()))
        return;
    QString title = QStringLiteral("#%1").arg(feedId);
    if (TSQLiteDatabase* db = m_main.Database()) {
        try {
            if (const std::optional<FeedRowRefresh> row = FeedRowById(*db, feedId))
                title = row->row.title;
        } catch (const std::exception&) {
            // Told without its title.
        }
    }
    m_newItems.Add(feedId, title, newItems);
    if (!m_noticeTimer.isActive())
        m_noticeTimer.start(kGatherMs);
}

void MainFormNotices::SendCollectedNotice() {
    if (m_newItems.IsEmpty())
        return;
    // The round of checks is still running: its later feeds belong in the same notice.
    if (m_main.Retrieval() != nullptr && !m_main.Retrieval()->AllIdle()) {
        m_noticeTimer.start(kGatherMs);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_lastNoticeMs >= 0 && now - m_lastNoticeMs < kNoticeSpacingMs) {
        m_noticeTimer.start(static_cast<int>(kNoticeSpacingMs - (now - m_lastNoticeMs)));
        return;
    }
    if (!m_main.Settings().desktopNotifications) {
        (void)m_newItems.Take();
        return;
    }
    const NewItemsBatch::Notice notice = m_newItems.Take();
    m_lastNoticeMs = now;
    m_notifier->Notify(notice.summary, notice.body, notice.feedId, NoticeImage(notice.feedId));
}

QImage MainFormNotices::NoticeImage(int feedId) const {
    // Decoded anew from the stored picture: the list's icons are scaled down to a list row.
    if (m_main.Database() == nullptr)
        return {};
    const std::optional<StoredFeedIcon> stored = ReadFeedIcon(*m_main.Database(), feedId);
    if (!stored || stored->image.empty())
        return {};
    return FeedIconFromBytes(stored->image, kNoticeIconSide).pixmap(kNoticeIconSide).toImage();
}

void MainFormNotices::ShowFeedFromNotice(int feedId) {
    m_restoreWindow();
    FeedsPageController* feeds = m_main.FeedsPage();
    if (feeds == nullptr)
        return;
    m_main.Pages()->setCurrentIndex(static_cast<int>(MainPage::Feeds));
    m_main.ReportingFailures([feeds, feedId] {
        int row = feeds->FeedModel()->LastRowOf(feedId);
        if (row < 0) {
            // The feed is in another group: the all-feeds entry lists every feed.
            feeds->GroupSelector()->setCurrentIndex(0);
            feeds->FillFeedList();
            row = feeds->FeedModel()->LastRowOf(feedId);
        }
        if (row >= 0)
            feeds->SelectFeedRow(row);
    });
}
