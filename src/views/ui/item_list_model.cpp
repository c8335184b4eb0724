#include "views/ui/item_list_model.h"

#include "core/language.h"
#include "core/release_memory.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/list_icons.h"

#include <QColor>
#include <QFont>

#include <algorithm>

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_headings{QString(), translate("LNG_MainForm_FeedsTabSheet_ItemsPublished"),
                 translate("LNG_MainForm_FeedsTabSheet_ItemsAuthor"),
                 translate("LNG_MainForm_FeedsTabSheet_ItemsTitle"), QString()},
      m_unreadIcon(EnvelopeIcon(false)), m_readIcon(EnvelopeIcon(true)),
      m_ascendingIcon(SortMarkerIcon(true)), m_descendingIcon(SortMarkerIcon(false)) {}

void ItemListModel::SetRows(ItemList rows, const QDateTime& now) {
    beginResetModel();
    m_rows = std::move(rows);
    m_dates.clear();
    m_dates.shrink_to_fit();
    m_dates.resize(static_cast<size_t>(m_rows.size()));
    m_formattedDates = 0;
    m_now = now;
    endResetModel();
    // The list grew by steps while it was read; the blocks it grew out of are free now.
    ReleaseFreedMemory();
}

void ItemListModel::Clear() {
    beginResetModel();
    const bool hadRows = !m_rows.empty();
    m_rows = ItemList();
    m_dates.clear();
    m_dates.shrink_to_fit();
    m_formattedDates = 0;
    endResetModel();
    if (hadRows)
        ReleaseFreedMemory();
}

void ItemListModel::SetRead(int row, int read) {
    m_rows.SetRead(row, read);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1),
                       {Qt::DecorationRole, Qt::FontRole});
}

void ItemListModel::SetReadOfRows(const std::vector<int>& rows, int read) {
    if (rows.empty())
        return;
    int first = rows.front();
    int last = rows.front();
    for (const int row : rows) {
        m_rows.SetRead(row, read);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1),
                       {Qt::DecorationRole, Qt::FontRole});
}

void ItemListModel::SetColorOfRows(const std::vector<int>& rows, int color) {
    if (rows.empty())
        return;
    int first = rows.front();
    int last = rows.front();
    for (const int row : rows) {
        m_rows.SetColor(row, color);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1),
                       {Qt::DisplayRole, Qt::BackgroundRole});
}

void ItemListModel::SetSortCode(int sortCode) {
    m_sortCode = sortCode;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

const QString& ItemListModel::DisplayDate(int row) const {
    QString& date = m_dates[static_cast<size_t>(row)];
    if (date.isNull()) {
        date = ItemDisplayDate(m_rows.Timestamp(row), m_now, m_locale);
        ++m_formattedDates;
    }
    return date;
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.size();
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case IconColumn:
            return QString::number(m_rows.ItemId(row));
        case DateColumn:
            return DisplayDate(row);
        case AuthorColumn:
            return m_rows.Author(row);
        case TitleColumn:
            return m_rows.Title(row);
        case ColorColumn:
            return QString::number(m_rows.Color(row));
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == IconColumn)
            return m_rows.Read(row) == 0 ? m_unreadIcon : m_readIcon;
        return {};
    case Qt::FontRole:
        if (m_rows.Read(row) == 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        if (const int color = m_rows.Color(row); color != 0) {
            const ItemColorRgb rgb = ItemColorComponents(color);
            return TextOnMark(QColor(rgb.red, rgb.green, rgb.blue));
        }
        return {};
    case Qt::BackgroundRole:
        if (const int color = m_rows.Color(row); color != 0) {
            const ItemColorRgb rgb = ItemColorComponents(color);
            return QColor(rgb.red, rgb.green, rgb.blue);
        }
        if (row % 2 == 1)
            return OddRowBackground();
        return {};
    case KeyRole:
        return m_rows.ItemId(row);
    default:
        return {};
    }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headings[section];
    if (role == Qt::DecorationRole) {
        const std::optional<SortMarker> marker = SortMarkerOf(m_sortCode);
        if (marker && marker->column == section)
            return marker->icon == ItemIcon::SortAscending ? m_ascendingIcon : m_descendingIcon;
    }
    return {};
}

bool ItemListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
