#include "views/ui/link_list_model.h"

#include "core/language.h"
#include "views/ui/feed_list_model.h"

#include <QColor>

LinkListModel::LinkListModel(QObject* parent)
    : QAbstractTableModel(parent), m_headings{QString(),
                                              translate("LNG_MainForm_LinksTabSheet_Title"),
                                              translate("LNG_MainForm_LinksTabSheet_Link")} {}

void LinkListModel::SetRows(std::vector<LinkRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void LinkListModel::SetAllChecked(bool checked) {
    for (LinkRow& row : m_rows)
        row.checked = checked;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, CheckColumn), index(rowCount() - 1, CheckColumn),
                           {Qt::CheckStateRole});
}

std::vector<LinkCheck> LinkListModel::Checks() const {
    std::vector<LinkCheck> checks;
    checks.reserve(m_rows.size());
    for (const LinkRow& row : m_rows)
        checks.push_back({row.linkId, row.checked});
    return checks;
}

std::vector<int> LinkListModel::CheckedIds() const {
    std::vector<int> ids;
    for (const LinkRow& row : m_rows) {
        if (row.checked)
            ids.push_back(row.linkId);
    }
    return ids;
}

QStringList LinkListModel::CheckedAddresses() const {
    QStringList addresses;
    for (const LinkRow& row : m_rows) {
        if (row.checked)
            addresses << row.url;
    }
    return addresses;
}

int LinkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LinkRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == TitleColumn)
            return row.title;
        if (index.column() == AddressColumn)
            return row.url;
        return {};
    case Qt::CheckStateRole:
        if (index.column() == CheckColumn)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (index.row() % 2 == 1)
            return OddRowBackground();
        return {};
    case KeyRole:
        return row.linkId;
    default:
        return {};
    }
}

bool LinkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || index.column() != CheckColumn ||
        role != Qt::CheckStateRole)
        return false;
    m_rows[static_cast<std::size_t>(index.row())].checked =
        value.value<Qt::CheckState>() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant LinkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return m_headings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool LinkListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags LinkListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == CheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
