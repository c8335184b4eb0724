#include "views/ui/copy_list_model.h"

#include "core/language.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/list_icons.h"

#include <QColor>
#include <QFont>

#include <algorithm>

CopyListModel::CopyListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind), m_unreadIcon(EnvelopeIcon(false)),
      m_readIcon(EnvelopeIcon(true)), m_ascendingIcon(SortMarkerIcon(true)),
      m_descendingIcon(SortMarkerIcon(false)) {
    if (kind == Kind::Folder)
        m_headings = {QString(),
                      QString(),
                      translate("LNG_MainForm_FoldersTabSheet_ItemsFeed"),
                      translate("LNG_MainForm_FoldersTabSheet_ItemsPublished"),
                      translate("LNG_MainForm_FoldersTabSheet_ItemsAuthor"),
                      translate("LNG_MainForm_FoldersTabSheet_ItemsTitle")};
    else
        m_headings = {QString(),
                      QString(),
                      translate("LNG_MainForm_NewsBinsTabSheet_ItemList_FeedTitle"),
                      translate("LNG_MainForm_NewsBinsTabSheet_ItemList_DateTime"),
                      translate("LNG_MainForm_NewsBinsTabSheet_ItemList_Author"),
                      translate("LNG_MainForm_NewsBinsTabSheet_ItemList_Title")};
}

void CopyListModel::SetRows(std::vector<CopyRow> rows, const QDateTime& now) {
    beginResetModel();
    m_rows = std::move(rows);
    m_now = now;
    m_dates.assign(m_rows.size(), QString());
    endResetModel();
}

void CopyListModel::Clear() {
    SetRows({}, m_now);
}

int CopyListModel::RowOf(int key) const {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].key == key)
            return static_cast<int>(row);
    }
    return -1;
}

void CopyListModel::RowsChanged(const std::vector<int>& rows) {
    if (rows.empty())
        return;
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    Q_EMIT dataChanged(index(*first, 0), index(*last, CopyColumnCount - 1));
}

void CopyListModel::SetReadOfRows(const std::vector<int>& rows, int read) {
    for (const int row : rows)
        m_rows.at(static_cast<size_t>(row)).read = read;
    RowsChanged(rows);
}

void CopyListModel::SetColorOfRows(const std::vector<int>& rows, int color) {
    for (const int row : rows)
        m_rows.at(static_cast<size_t>(row)).color = color;
    RowsChanged(rows);
}

void CopyListModel::SetSortCode(int sortCode) {
    m_sortCode = sortCode;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, CopyColumnCount - 1);
}

int CopyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CopyListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CopyColumnCount;
}

QVariant CopyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto at = static_cast<size_t>(index.row());
    const CopyRow& row = m_rows[at];
    const bool unread = m_kind == Kind::Folder && row.read == 0;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case CopyIconColumn:
            return QString::number(row.key);
        case CopyHiddenColumn:
            return QString::number(m_kind == Kind::Folder ? row.feedId : row.color);
        case CopyFeedColumn:
            return row.feedTitle;
        case CopyDateColumn:
            if (m_dates[at].isNull())
                m_dates[at] = ItemDisplayDate(row.timestamp, m_now, m_locale);
            return m_dates[at];
        case CopyAuthorColumn:
            return row.author;
        case CopyTitleColumn:
            return row.title;
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == CopyIconColumn)
            return unread ? m_unreadIcon : m_readIcon;
        return {};
    case Qt::FontRole:
        if (unread) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        if (row.color != 0) {
            const ItemColorRgb rgb = ItemColorComponents(row.color);
            return TextOnMark(QColor(rgb.red, rgb.green, rgb.blue));
        }
        return {};
    case Qt::BackgroundRole:
        if (row.color != 0) {
            const ItemColorRgb rgb = ItemColorComponents(row.color);
            return QColor(rgb.red, rgb.green, rgb.blue);
        }
        if (index.row() % 2 == 1)
            return OddRowBackground();
        return {};
    case KeyRole:
        return row.key;
    default:
        return {};
    }
}

QVariant CopyListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= CopyColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headings[section];
    if (role == Qt::DecorationRole && m_kind == Kind::NewsBin) {
        const std::optional<SortMarker> marker = NewsBinSortMarkerOf(m_sortCode);
        if (marker && marker->column == section)
            return marker->icon == ItemIcon::SortAscending ? m_ascendingIcon : m_descendingIcon;
    }
    return {};
}

bool CopyListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= CopyColumnCount)
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags CopyListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
