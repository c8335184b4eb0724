#pragma once

#include "views/feed_lists.h"
#include "views/ui/list_model.h"

#include <unordered_map>
#include <vector>

/// The feed list of the Feeds page over the rows `ReadFeedList` gives. Column 0 holds the row
/// icon and, clipped by its fixed width, the row key (the feed id); then the title, the unread
/// and the total count. The counts are the list's own copy: the item actions and the automatic
/// mark-as-read change them here in place instead of re-reading the list. Rows with unread
/// items (any count but exactly 0) are bold with the blue badge.
class FeedListModel : public ListModel {
    Q_OBJECT
public:
    enum Column { IconColumn, TitleColumn, UnreadColumn, TotalColumn, ColumnCount };

    explicit FeedListModel(QObject* parent = nullptr);

    /// Replaces every row.
    void SetRows(std::vector<FeedRow> rows);
    [[nodiscard]] const std::vector<FeedRow>& Rows() const { return m_rows; }
    [[nodiscard]] const FeedRow& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }

    /// The last row whose key is `feedId`, -1 when there is none.
    [[nodiscard]] int LastRowOf(int feedId) const;
    /// Rewrites one row (title and counts), keeping its position.
    void ReplaceRow(int row, const FeedRow& fresh);
    /// Sets the unread count of every row whose key is `feedId`.
    void SetUnread(int feedId, int unread);
    /// Sets the unread and total counts of every row whose key is `feedId`.
    void SetCounts(int feedId, int unread, int total);

    /// Marks the feed's last check as failed for `reason`: its rows show the failure badge and
    /// the reason as their tool tip, also after the list is refilled. An empty reason clears
    /// the mark (the feed was checked successfully). Kept in memory for this run only.
    void SetFailure(int feedId, const QString& reason);
    /// Why the feed's last check failed; empty when it did not.
    [[nodiscard]] QString Failure(int feedId) const;

    /// The feed's own icon beside its title; a null icon takes it away. Kept across refills.
    void SetFeedIcon(int feedId, const QIcon& icon);
    [[nodiscard]] QIcon IconOfFeed(int feedId) const;

private:
    [[nodiscard]] int RowTotal() const override { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int RowKey(int row) const override { return Row(row).feedId; }
    [[nodiscard]] bool RowUnread(int row) const override { return Row(row).HasUnread(); }
    [[nodiscard]] QIcon RowIcon(int row) const override;
    [[nodiscard]] QString RowToolTip(int row) const override;
    [[nodiscard]] QIcon CellIcon(int row, int column) const override;

    std::vector<FeedRow> m_rows;
    std::unordered_map<int, QString> m_failures;
    std::unordered_map<int, QIcon> m_feedIcons;
    QIcon m_failedIcon;
};
