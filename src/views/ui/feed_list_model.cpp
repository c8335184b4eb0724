#include "views/ui/feed_list_model.h"

#include "core/language.h"
#include "views/ui/list_icons.h"
#include "views/ui/plain_text.h"

#include <QColor>
#include <QFont>

FeedListModel::FeedListModel(QObject* parent)
    : QAbstractTableModel(parent), m_headings{QString(),
                                              translate("LNG_MainForm_FeedsTabSheet_FeedTitle"),
                                              translate("LNG_MainForm_FeedsTabSheet_FeedUnread"),
                                              translate("LNG_MainForm_FeedsTabSheet_FeedTotal")},
      m_unreadIcon(FeedBadgeIcon(true)), m_readIcon(FeedBadgeIcon(false)),
      m_failedIcon(FailedFeedIcon()) {}

void FeedListModel::SetRows(std::vector<FeedRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int FeedListModel::LastRowOf(int feedId) const {
    for (auto row = static_cast<int>(m_rows.size()) - 1; row >= 0; --row) {
        if (m_rows[static_cast<size_t>(row)].feedId == feedId)
            return row;
    }
    return -1;
}

void FeedListModel::ReplaceRow(int row, const FeedRow& fresh) {
    m_rows.at(static_cast<size_t>(row)) = fresh;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void FeedListModel::SetUnread(int feedId, int unread) {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].feedId != feedId)
            continue;
        m_rows[row].unread = unread;
        const int at = static_cast<int>(row);
        Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
}

void FeedListModel::SetFailure(int feedId, const QString& reason) {
    if (reason.isEmpty()) {
        if (m_failures.erase(feedId) == 0)
            return;
    } else {
        QString& stored = m_failures[feedId];
        if (stored == reason)
            return;
        stored = reason;
    }
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].feedId != feedId)
            continue;
        const int at = static_cast<int>(row);
        Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
}

QString FeedListModel::Failure(int feedId) const {
    const auto found = m_failures.find(feedId);
    return found == m_failures.end() ? QString() : found->second;
}

void FeedListModel::SetCounts(int feedId, int unread, int total) {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].feedId != feedId)
            continue;
        m_rows[row].unread = unread;
        m_rows[row].total = total;
        const int at = static_cast<int>(row);
        Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
}

int FeedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FeedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FeedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FeedRow& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case IconColumn:
            return QString::number(row.feedId);
        case TitleColumn:
            return row.title;
        case UnreadColumn:
            return QString::number(row.unread);
        case TotalColumn:
            return QString::number(row.total);
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() != IconColumn)
            return {};
        if (m_failures.contains(row.feedId))
            return m_failedIcon;
        return row.HasUnread() ? m_unreadIcon : m_readIcon;
    case Qt::ToolTipRole: {
        const auto failed = m_failures.find(row.feedId);
        if (failed == m_failures.end())
            return {};
        return PlainToolTip(translate("LNG_MainForm_FeedCheckFailed").arg(failed->second));
    }
    case Qt::FontRole:
        if (row.HasUnread()) {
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
        return row.feedId;
    default:
        return {};
    }
}

QVariant FeedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool FeedListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags FeedListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
