#pragma once

#include "organise/search.h"
#include "views/ui/list_model.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <deque>
#include <unordered_set>
#include <vector>

/// The Search page's feed list: a check box in column 0 (the feed id in `KeyRole`), the title
/// in column 1. Main thread only.
class SearchFeedListModel : public ListModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, TitleColumn, ColumnCount };

    explicit SearchFeedListModel(QObject* parent = nullptr);

    /// Replaces the rows, every one ticked.
    void SetFeeds(std::vector<SearchFeed> feeds);
    /// The ticked feeds.
    [[nodiscard]] std::unordered_set<int> CheckedFeeds() const;
    /// Feed titles by id, as the rows show them; of two rows of one feed the later wins.
    [[nodiscard]] QHash<int, QString> Titles() const;
    [[nodiscard]] const std::vector<SearchFeed>& Feeds() const { return m_feeds; }

private:
    [[nodiscard]] int RowTotal() const override { return static_cast<int>(m_feeds.size()); }
    [[nodiscard]] int RowKey(int row) const override {
        return m_feeds[static_cast<std::size_t>(row)].feedId;
    }
    [[nodiscard]] bool RowChecked(int row) const override {
        return m_checked[static_cast<std::size_t>(row)] != 0;
    }
    void SetRowChecked(int row, bool checked) override {
        m_checked[static_cast<std::size_t>(row)] = checked ? 1 : 0;
    }

    std::vector<SearchFeed> m_feeds;
    std::vector<char> m_checked;
};

/// The Search page's result list, one row per hit in the order found until a header click
/// sorts it: the read-state envelope (and, clipped, the item id), the hidden feed id, the feed
/// title, the publication date as the item lists show it, the author and the title. Unread
/// rows are bold. Sorting moves rows with their selection and focus. Main thread only.
class SearchResultModel : public ListModel {
    Q_OBJECT
public:
    explicit SearchResultModel(QObject* parent = nullptr);

    void Clear();
    /// Appends hits at the end; `feedTitles` gives the feed column's text.
    void AppendHits(std::vector<SearchHit> hits, const QHash<int, QString>& feedTitles);
    /// Shows every row of that item as read (1) or unread (0).
    void SetRead(int itemId, int read);
    /// Sorts ascending by the column's shown text, equal rows in their order; the icon and
    /// hidden columns change nothing.
    void SortByColumn(int column);
    [[nodiscard]] const SearchResultRow& Row(int row) const {
        return m_rows[static_cast<std::size_t>(row)];
    }
    [[nodiscard]] int ItemIdAt(int row) const { return Row(row).hit.itemId; }

    /// The moment and format the date column is shown in; for tests.
    void SetDateFormat(const QDateTime& now, const QLocale& locale);

    /// The date as the list shows it.
    [[nodiscard]] const QString& DateText(int row) const;

private:
    [[nodiscard]] int RowTotal() const override { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int RowKey(int row) const override { return ItemIdAt(row); }
    [[nodiscard]] bool RowUnread(int row) const override { return Row(row).hit.read == 0; }

    // A deque: a long list grows without moving the rows it holds.
    mutable std::deque<SearchResultRow> m_rows;
    QDateTime m_now;
    QLocale m_locale;
};
