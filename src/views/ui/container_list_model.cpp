#include "views/ui/container_list_model.h"

#include "core/language.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/list_icons.h"

#include <QColor>
#include <QFont>

ContainerListModel::ContainerListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind),
      m_unreadIcon(kind == Kind::Folders ? FolderIcon(true) : NewsBinIcon()),
      m_readIcon(kind == Kind::Folders ? FolderIcon(false) : NewsBinIcon()) {
    if (kind == Kind::Folders)
        m_headings = {QString(), translate("LNG_MainForm_FoldersTabSheet_FolderTitle"),
                      translate("LNG_MainForm_FoldersTabSheet_FolderUnread"),
                      translate("LNG_MainForm_FoldersTabSheet_FolderTotal")};
    else
        m_headings = {QString(), translate("LNG_MainForm_NewsBinsTabSheet_BinList_Title"),
                      translate("LNG_MainForm_NewsBinsTabSheet_BinList_Messages")};
}

void ContainerListModel::SetRows(std::vector<ContainerRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ContainerListModel::RowOf(int id) const {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == id)
            return static_cast<int>(row);
    }
    return -1;
}

void ContainerListModel::RowChanged(size_t row) {
    const int at = static_cast<int>(row);
    Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
}

void ContainerListModel::SetCounts(int id, int unread, int total) {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id != id)
            continue;
        m_rows[row].unread = m_kind == Kind::Folders ? unread : 0;
        m_rows[row].total = total;
        RowChanged(row);
    }
}

void ContainerListModel::AddToCounts(int id, int unread, int total) {
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id != id)
            continue;
        if (m_kind == Kind::Folders)
            m_rows[row].unread += unread;
        m_rows[row].total += total;
        RowChanged(row);
    }
}

int ContainerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ContainerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (m_kind == Kind::Folders ? 4 : 3);
}

QVariant ContainerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ContainerRow& row = m_rows[static_cast<size_t>(index.row())];
    const bool bold = m_kind == Kind::Folders && row.HasUnread();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == IconColumn)
            return QString::number(row.id);
        if (index.column() == TitleColumn)
            return row.title;
        if (index.column() == UnreadColumn())
            return QString::number(row.unread);
        if (index.column() == TotalColumn())
            return QString::number(row.total);
        return {};
    case Qt::DecorationRole:
        if (index.column() == IconColumn)
            return bold ? m_unreadIcon : m_readIcon;
        return {};
    case Qt::FontRole:
        if (bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        if (index.row() % 2 == 1)
            return OddRowBackground();
        return {};
    case KeyRole:
        return row.id;
    default:
        return {};
    }
}

QVariant ContainerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headings.size())
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ContainerListModel::setHeaderData(int section, Qt::Orientation orientation,
                                       const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= m_headings.size())
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags ContainerListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
