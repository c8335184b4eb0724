/*
 * Backs the Feeds page's feed list with a vector of rows and two maps keyed by feed id: one for
 * failure reasons and one for feed icons. The maps are kept apart from the rows, so SetRows
 * replaces the rows and leaves both maps intact. Every per-feed change goes through
 * ChangeRowsWithKey, which redraws each row carrying that id. The badge, tool tip and title-cell
 * icon are looked up from the maps each time a row is drawn.
 */
#include "views/ui/feed_list_model.h"

#include "core/language.h"
#include "views/layout_parameters.h"
#include "views/ui/list_icons.h"
#include "views/ui/plain_text.h"

FeedListModel::FeedListModel(QObject* parent)
    : ListModel(
          {
              {nullptr, [this](int row) { return QString::number(Row(row).feedId); },
               ListColumn::Kind::Icon, kFixedFirstColumnWidth},
              {"LNG_MainForm_FeedsTabSheet_FeedTitle",
               [this](int row) {
                   return Row(row).title;
               }},
              {"LNG_MainForm_FeedsTabSheet_FeedUnread",
               [this](int row) {
                   return QString::number(Row(row).unread);
               }},
              {"LNG_MainForm_FeedsTabSheet_FeedTotal",
               [this](int row) {
                   return QString::number(Row(row).total);
               }},
          },
          parent, FeedBadgeIcon(true), FeedBadgeIcon(false)),
      m_failedIcon(FailedFeedIcon()) {}

void FeedListModel::SetRows(std::vector<FeedRow> rows) {
    ResetRows([&] { m_rows = std::move(rows); });
}

int FeedListModel::LastRowOf(int feedId) const {
    // Searches from the end, so when a feed id occurs in several rows the last one wins: for ids
    // 5, 7, 5 LastRowOf(5) gives 2.
    for (auto row = static_cast<int>(m_rows.size()) - 1; row >= 0; --row) {
        if (Row(row).feedId == feedId)
            return row;
    }
    return -1;
}

void FeedListModel::ReplaceRow(int row, const FeedRow& fresh) {
    // at() throws on a row outside the vector instead of writing past it; only that one row is
    // then reported changed.
    m_rows.at(static_cast<size_t>(row)) = fresh;
    RowsChanged(row, row);
}

void FeedListModel::SetUnread(int feedId, int unread) {
    ChangeRowsWithKey(feedId, [&](int row) { m_rows[static_cast<size_t>(row)].unread = unread; });
}

void FeedListModel::SetCounts(int feedId, int unread, int total) {
    ChangeRowsWithKey(feedId, [&](int row) {
        m_rows[static_cast<size_t>(row)].unread = unread;
        m_rows[static_cast<size_t>(row)].total = total;
    });
}

void FeedListModel::SetFailure(int feedId, const QString& reason) {
    // An empty reason erases the entry, and if nothing was there nothing is redrawn.
    if (reason.isEmpty()) {
        if (m_failures.erase(feedId) == 0)
            return;
    } else {
        // operator[] inserts an empty reason first, so an unchanged non-empty reason returns here
        // without a redraw.
        QString& stored = m_failures[feedId];
        if (stored == reason)
            return;
        stored = reason;
    }
    // The empty lambda changes no row data; it only signals the feed's rows so their badge and
    // tool tip, read from m_failures, are redrawn.
    ChangeRowsWithKey(feedId, [](int) {});
}

QString FeedListModel::Failure(int feedId) const {
    const auto found = m_failures.find(feedId);
    return found == m_failures.end() ? QString() : found->second;
}

QIcon FeedListModel::RowIcon(int row) const {
    // A failure mark overrides the badge ListModel would draw for the row.
    return m_failures.contains(Row(row).feedId) ? m_failedIcon : ListModel::RowIcon(row);
}

QString FeedListModel::RowToolTip(int row) const {
    const QString reason = Failure(Row(row).feedId);
    // No failure means no tool tip; otherwise the reason is set into the translated text and
    // passed through PlainToolTip.
    return reason.isEmpty() ? QString()
                            : PlainToolTip(translate("LNG_MainForm_FeedCheckFailed").arg(reason));
}

void FeedListModel::SetFeedIcon(int feedId, const QIcon& icon) {
    if (icon.isNull())
        m_feedIcons.erase(feedId);
    else
        m_feedIcons[feedId] = icon;
    // Unlike SetFailure, this redraws the feed's rows even when the icon map did not change.
    ChangeRowsWithKey(feedId, [](int) {});
}

QIcon FeedListModel::IconOfFeed(int feedId) const {
    const auto found = m_feedIcons.find(feedId);
    return found == m_feedIcons.end() ? QIcon() : found->second;
}

QIcon FeedListModel::CellIcon(int row, int column) const {
    // Only the title cell carries the feed's icon; every other cell gets a null icon.
    return column == TitleColumn ? IconOfFeed(Row(row).feedId) : QIcon();
}
