// What the main window shows of failed checks, and the sizes a new database starts with.
#include "app/desktop_sizes.h"
#include "app/main_form.h"
#include "core/language.h"
#include "views/feed_lists.h"
#include "views/layout_parameters.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/main_pages.h"
#include "views/ui/plain_text.h"
#include "views/ui/split_page.h"

#include <QLabel>
#include <QTreeView>

#include <array>
#include <utility>

namespace {

/// The item lists of a new database show at least this many rows in the classical layout.
constexpr int kFirstItemRows = 10;

} // namespace

void TMainForm::NoteManualCheck(std::optional<int> feedId) {
    if (feedId)
        m_manualChecks.insert(*feedId);
    else
        m_manualCheckAll = true;
    m_statusPanels[0]->clear();
}

void TMainForm::DownloadFailed(int feedId, const QString& reason) {
    MarkCheckFailed(feedId, reason);
}

void TMainForm::FeedChecked(int feedId, int newItems, bool usable) {
    CollectNewItems(feedId, newItems);
    if (usable) {
        m_manualChecks.erase(feedId);
        if (m_feedsPage)
            m_feedsPage->FeedModel()->SetFailure(feedId, {});
        return;
    }
    MarkCheckFailed(feedId, translate("LNG_MainForm_FeedCheckNotAFeed"));
}

void TMainForm::FeedAddressChanged(int feedId, const QString& /*from*/, const QString& to) {
    QString title = QStringLiteral("#%1").arg(feedId);
    try {
        if (m_db) {
            if (const std::optional<FeedRowRefresh> row = FeedRowById(*m_db, feedId))
                title = row->row.title;
        }
    } catch (const std::exception&) {
        // The new address is worth showing without the title.
    }
    m_statusPanels[0]->setText(translate("LNG_MainForm_FeedMovedStatus").arg(title, to));
    m_statusPanels[0]->setToolTip(PlainToolTip(m_statusPanels[0]->text()));
}

void TMainForm::MarkCheckFailed(int feedId, const QString& reason) {
    // An empty reason would read as success: the row must still show that the check failed.
    const QString shown =
        reason.trimmed().isEmpty() ? translate("LNG_MainForm_FeedCheckNoReason") : reason.trimmed();
    if (m_feedsPage)
        m_feedsPage->FeedModel()->SetFailure(feedId, shown);
    const bool askedFor = m_manualChecks.erase(feedId) > 0 || m_manualCheckAll;
    if (!askedFor || !m_db)
        return;
    QString title = QStringLiteral("#%1").arg(feedId);
    try {
        if (const std::optional<FeedRowRefresh> row = FeedRowById(*m_db, feedId))
            title = row->row.title;
    } catch (const std::exception&) {
        // The reason is worth showing without the title.
    }
    m_statusPanels[0]->setText(translate("LNG_MainForm_FeedCheckFailedStatus").arg(title, shown));
    m_statusPanels[0]->setToolTip(PlainToolTip(m_statusPanels[0]->text()));
}

void TMainForm::GiveItemListsTenRows() {
    // Only a database created in this run: sizes the user has set are used as stored.
    const std::array<std::pair<MainPage, QTreeView*>, 3> pages{{
        {MainPage::Feeds, m_pages->FeedItemList()},
        {MainPage::Folders, m_pages->FolderItemList()},
        {MainPage::NewsBins, m_pages->NewsBinItemList()},
    }};
    const LayoutParameters stored = ReadLayoutParameters(*m_db);
    for (const auto& [page, list] : pages) {
        const PageSplit* split = stored.SplitOf(page);
        if (split == nullptr || split->threeColumns)
            continue;
        const int wanted =
            ItemsPaneHeightForRows(m_pages->Page(page)->ItemsPane(), list, kFirstItemRows);
        if (split->right >= wanted)
            continue;
        m_pages->Page(page)->RestoreDividers(split->left, wanted);
        SaveDivider(*m_db, page, DividerSide::Right, wanted);
    }
}
