/*
 * Turns check results into what the main window shows: a failure marks the feed's row in the feed
 * list model, cleared by a later usable check, and the message panel reports moved feeds and the
 * failures of checks asked for by hand. Manual requests are kept as feed ids or as one check-all
 * flag, and an id is dropped when its check ends either way.
 */
#include "app/main_form_feedback.h"

#include "app/main_window_context.h"
#include "core/language.h"
#include "views/feed_lists.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/plain_text.h"

#include <QLabel>

CheckFeedback::CheckFeedback(MainWindowContext& main, QLabel* messagePanel)
    : m_main(main), m_messagePanel(messagePanel) {}

// Clearing the panel keeps an older message from passing for this check's result.
void CheckFeedback::NoteManualCheck(std::optional<int> feedId) {
    if (feedId)
        m_manualChecks.insert(*feedId);
    else
        m_manualCheckAll = true;
    m_messagePanel->clear();
}

void CheckFeedback::FeedChecked(int feedId, bool usable) {
    if (usable) {
        m_manualChecks.erase(feedId);
        if (FeedsPageController* feeds = m_main.FeedsPage())
            feeds->FeedModel()->SetFailure(feedId, {});
        return;
    }
    CheckFailed(feedId, translate("LNG_MainForm_FeedCheckNotAFeed"));
}

void CheckFeedback::FeedAddressChanged(int feedId, const QString& to) {
    ShowMessage(translate("LNG_MainForm_FeedMovedStatus").arg(TitleOf(feedId), to));
}

void CheckFeedback::CheckFailed(int feedId, const QString& reason) {
    // An empty reason would read as success: the row must still show that the check failed.
    const QString shown =
        reason.trimmed().isEmpty() ? translate("LNG_MainForm_FeedCheckNoReason") : reason.trimmed();
    if (FeedsPageController* feeds = m_main.FeedsPage())
        feeds->FeedModel()->SetFailure(feedId, shown);
    // erase returns the count removed, so each manual request reports at most once; a check-all
    // request reports every failure until DownloadsEnded clears the flag.
    const bool askedFor = m_manualChecks.erase(feedId) > 0 || m_manualCheckAll;
    if (!askedFor || m_main.Database() == nullptr)
        return;
    ShowMessage(translate("LNG_MainForm_FeedCheckFailedStatus").arg(TitleOf(feedId), shown));
}

QString CheckFeedback::TitleOf(int feedId) const {
    // Starts as the number, such as "#12", which stays when no row is found.
    QString title = QStringLiteral("#%1").arg(feedId);
    try {
        if (TSQLiteDatabase* db = m_main.Database()) {
            if (const std::optional<FeedRowRefresh> row = FeedRowById(*db, feedId))
                title = row->row.title;
        }
    } catch (const std::exception&) {
        // The message is worth showing without the title.
    }
    return title;
}

void CheckFeedback::ShowMessage(const QString& text) {
    m_messagePanel->setText(text);
    m_messagePanel->setToolTip(PlainToolTip(text));
}
