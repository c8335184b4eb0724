#pragma once

#include "organise/search.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QStringList>

#include <deque>
#include <unordered_set>
#include <vector>

/// The Search page's feed list: a check box in column 0 (the feed id in `KeyRole`), the title
/// in column 1. Main thread only.
class SearchFeedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, TitleColumn, ColumnCount };
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit SearchFeedListModel(QObject* parent = nullptr);

    /// Replaces the rows, every one ticked.
    void SetFeeds(std::vector<SearchFeed> feeds);
    void SetAllChecked(bool checked);
    /// The ticked feeds.
    [[nodiscard]] std::unordered_set<int> CheckedFeeds() const;
    /// Feed titles by id, as the rows show them; of two rows of one feed the later wins.
    [[nodiscard]] QHash<int, QString> Titles() const;
    [[nodiscard]] const std::vector<SearchFeed>& Feeds() const { return m_feeds; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SearchFeed> m_feeds;
    std::vector<char> m_checked;
    QStringList m_headings;
};

/// The Search page's result list, one row per hit in the order found until a header click
/// sorts it: the read-state envelope (and, clipped, the item id), the hidden feed id, the feed
/// title, the publication date as the item lists show it, the author and the title. Unread
/// rows are bold, other odd rows pale blue. Sorting moves rows with their selection and focus.
/// Main thread only.
class SearchResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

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

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// The date as the list shows it.
    [[nodiscard]] const QString& DateText(int row) const;

private:
    // A deque: a long list grows without moving the rows it holds.
    mutable std::deque<SearchResultRow> m_rows;
    QStringList m_headings;
    QDateTime m_now;
    QLocale m_locale;
    QIcon m_unreadIcon;
    QIcon m_readIcon;
};
