#include "organise/ui/search_models.h"

#include "core/language.h"
#include "views/item_list_query.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/list_icons.h"

#include <QColor>
#include <QFont>

// ---- Feed list --------------------------------------------------------------------------

SearchFeedListModel::SearchFeedListModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_headings{QString(), translate("LNG_MainForm_SearchTabSheet_SearchFeedListTitle")} {}

void SearchFeedListModel::SetFeeds(std::vector<SearchFeed> feeds) {
    beginResetModel();
    m_feeds = std::move(feeds);
    m_checked.assign(m_feeds.size(), 1);
    endResetModel();
}

void SearchFeedListModel::SetAllChecked(bool checked) {
    std::fill(m_checked.begin(), m_checked.end(), checked ? 1 : 0);
    if (!m_feeds.empty())
        Q_EMIT dataChanged(index(0, CheckColumn), index(rowCount() - 1, CheckColumn),
                           {Qt::CheckStateRole});
}

std::unordered_set<int> SearchFeedListModel::CheckedFeeds() const {
    std::unordered_set<int> feeds;
    for (std::size_t i = 0; i < m_feeds.size(); ++i) {
        if (m_checked[i] != 0)
            feeds.insert(m_feeds[i].feedId);
    }
    return feeds;
}

QHash<int, QString> SearchFeedListModel::Titles() const {
    QHash<int, QString> titles;
    for (const SearchFeed& feed : m_feeds)
        titles.insert(feed.feedId, feed.title);
    return titles;
}

int SearchFeedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_feeds.size());
}

int SearchFeedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchFeedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == TitleColumn ? QVariant(m_feeds[row].title) : QVariant();
    case Qt::CheckStateRole:
        if (index.column() == CheckColumn)
            return m_checked[row] != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (index.row() % 2 == 1)
            return OddRowBackground();
        return {};
    case KeyRole:
        return m_feeds[row].feedId;
    default:
        return {};
    }
}

bool SearchFeedListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || index.column() != CheckColumn ||
        role != Qt::CheckStateRole)
        return false;
    m_checked[static_cast<std::size_t>(index.row())] =
        value.value<Qt::CheckState>() == Qt::Checked ? 1 : 0;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant SearchFeedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SearchFeedListModel::setHeaderData(int section, Qt::Orientation orientation,
                                        const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags SearchFeedListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == CheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// ---- Result list ------------------------------------------------------------------------

SearchResultModel::SearchResultModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_headings{QString(),
                 QString(),
                 translate("LNG_MainForm_SearchTabSheet_ResultsFeed"),
                 translate("LNG_MainForm_SearchTabSheet_ResultsPublished"),
                 translate("LNG_MainForm_SearchTabSheet_ResultsAuthor"),
                 translate("LNG_MainForm_SearchTabSheet_ResultsTitle")},
      m_now(QDateTime::currentDateTime()), m_unreadIcon(EnvelopeIcon(false)),
      m_readIcon(EnvelopeIcon(true)) {}

void SearchResultModel::SetDateFormat(const QDateTime& now, const QLocale& locale) {
    m_now = now;
    m_locale = locale;
}

void SearchResultModel::Clear() {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
    m_now = QDateTime::currentDateTime();
}

void SearchResultModel::AppendHits(std::vector<SearchHit> hits,
                                   const QHash<int, QString>& feedTitles) {
    if (hits.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(hits.size()) - 1);
    for (SearchHit& hit : hits) {
        SearchResultRow row;
        row.feedTitle = feedTitles.value(hit.feedId);
        row.hit = std::move(hit);
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void SearchResultModel::SetRead(int itemId, int read) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].hit.itemId != itemId || m_rows[i].hit.read == read)
            continue;
        m_rows[i].hit.read = read;
        const int row = static_cast<int>(i);
        Q_EMIT dataChanged(index(row, 0), index(row, kSearchResultColumnCount - 1),
                           {Qt::DecorationRole, Qt::FontRole});
    }
}

const QString& SearchResultModel::DateText(int row) const {
    // Made when first drawn or sorted: a long result list comes in without the cost of
    // formatting dates nobody looks at.
    QString& date = m_rows[static_cast<std::size_t>(row)].dateText;
    if (date.isNull())
        date =
            ItemDisplayDate(m_rows[static_cast<std::size_t>(row)].hit.timestamp, m_now, m_locale);
    return date;
}

void SearchResultModel::SortByColumn(int column) {
    if (column == int(SearchResultColumn::Date)) {
        for (int row = 0; row < rowCount(); ++row)
            (void)DateText(row);
    }
    const std::vector<int> order = SearchResultOrder(m_rows, column);
    bool moved = false;
    for (std::size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i] != static_cast<int>(i);
    if (!moved)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    std::deque<SearchResultRow> sorted;
    for (std::size_t i = 0; i < order.size(); ++i) {
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
    }
    m_rows = std::move(sorted);
    // Selection and focus are persistent indexes: they move with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << index(newPosition[static_cast<std::size_t>(old.row())], old.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSearchResultColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SearchResultRow& row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (static_cast<SearchResultColumn>(index.column())) {
        case SearchResultColumn::Icon:
            return QString::number(row.hit.itemId);
        case SearchResultColumn::FeedId:
            return QString::number(row.hit.feedId);
        case SearchResultColumn::FeedTitle:
            return row.feedTitle;
        case SearchResultColumn::Date:
            return DateText(index.row());
        case SearchResultColumn::Author:
            return row.hit.author;
        case SearchResultColumn::Title:
            return row.hit.title;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == int(SearchResultColumn::Icon))
            return row.hit.read == 0 ? m_unreadIcon : m_readIcon;
        return {};
    case Qt::FontRole:
        if (row.hit.read == 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (index.row() % 2 == 1)
            return OddRowBackground();
        return {};
    case KeyRole:
        return row.hit.itemId;
    default:
        return {};
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kSearchResultColumnCount)
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SearchResultModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= kSearchResultColumnCount)
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags SearchResultModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
