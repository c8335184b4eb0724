/*
 * Implements the table model shared by the reading lists. data() answers each role from the column
 * table and from the row hooks a subclass overrides. setData() accepts only check-box changes, and
 * the header shows the headings and an optional sort icon. The protected helpers let a subclass
 * replace its rows inside a model reset, signal the rows it changed, find rows by key, and reorder
 * rows while selection and focus follow them. ListDates::Reset clears the cached display dates
 * that ListDates::At fills in lazily.
 */
#include "views/ui/list_model.h"

#include "core/language.h"
#include "views/ui/list_icons.h"

#include <QColor>
#include <QFont>

#include <algorithm>

namespace {

// Turns a colour-mark number into a QColor through its red, green and blue parts.
QColor MarkColour(int color) {
    const ItemColorRgb rgb = ItemColorComponents(color);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace

ListModel::ListModel(std::vector<ListColumn> columns, QObject* parent, QIcon unreadIcon,
                     QIcon readIcon)
    : QAbstractTableModel(parent), m_columns(std::move(columns)),
      m_unreadIcon(std::move(unreadIcon)), m_readIcon(std::move(readIcon)) {
    // Headings are translated once here; a null heading becomes an empty string so that heading
    // positions stay equal to column positions. setHeaderData can replace them later.
    for (const ListColumn& column : m_columns)
        m_headings << (column.heading != nullptr ? translate(column.heading) : QString());
}

QIcon ListModel::RowIcon(int row) const {
    return RowUnread(row) ? m_unreadIcon : m_readIcon;
}

void ListModel::SetAllChecked(bool checked) {
    // All boxes change first and then one dataChanged covers the whole table. An empty list sends
    // no signal, since index(-1, …) would be invalid.
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        SetRowChecked(row, checked);
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, columnCount() - 1), {Qt::CheckStateRole});
}

// replace runs between beginResetModel and endResetModel, so views drop their indexes before the
// rows change and never read old indexes against new rows.
void ListModel::ResetRows(const std::function<void()>& replace) {
    beginResetModel();
    replace();
    endResetModel();
}

void ListModel::RowsChanged(int first, int last, const QList<int>& roles) {
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1), roles);
}

void ListModel::RowsChanged(const std::vector<int>& rows, const QList<int>& roles) {
    if (rows.empty())
        return;
    // One signal covers the span from the smallest to the largest row: rows {7, 2, 5} repaint rows
    // 2 to 7, including 3, 4 and 6.
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    RowsChanged(*first, *last, roles);
}

// Several rows may share a key; each match gets its own change and its own repaint signal.
void ListModel::ChangeRowsWithKey(int key, const std::function<void(int row)>& change) {
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (RowKey(row) != key)
            continue;
        change(row);
        RowsChanged(row, row);
    }
}

// A linear scan in row order, so with duplicate keys the topmost row wins.
int ListModel::FirstRowWithKey(int key) const {
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (RowKey(row) == key)
            return row;
    }
    return -1;
}

// order[i] is the old row now at position i, and it must name every row once. For order {2, 0, 1},
// newPosition becomes {1, 2, 0}, so an index on old row 0 moves to row 1. An identity order
// returns early without layout signals.
void ListModel::MoveRows(const std::vector<int>& order, const std::function<void()>& permute) {
    bool moved = false;
    for (std::size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i] != static_cast<int>(i);
    if (!moved)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    permute();
    // Selection and focus are persistent indexes: they move with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << index(newPosition[static_cast<std::size_t>(old.row())], old.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListModel::SetSortMarker(std::optional<SortMarker> marker) {
    // The sort icons are made on the first call, not in the constructor, and then kept.
    if (m_ascendingIcon.isNull()) {
        m_ascendingIcon = SortMarkerIcon(true);
        m_descendingIcon = SortMarkerIcon(false);
    }
    m_sortMarker = marker;
    // The whole header is repainted because the previous marker may have sat in another column.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowTotal();
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes past the row count, for example ones a view still holds after the rows
    // shrank.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const ListColumn& column = m_columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return column.text ? column.text(row) : QVariant();
    case Qt::DecorationRole:
        if (column.kind == ListColumn::Kind::Icon)
            return RowIcon(row);
        // A column that is not the icon column can still show a picture supplied by the subclass.
        if (const QIcon icon = CellIcon(row, index.column()); !icon.isNull())
            return icon;
        return {};
    case Qt::CheckStateRole:
        if (column.kind == ListColumn::Kind::Check)
            return RowChecked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return column.alignment ? QVariant(column.alignment) : QVariant();
    case Qt::ToolTipRole: {
        const QString tip = RowToolTip(row);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::FontRole:
        if (RowUnread(row)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        // TextOnMark chooses the text colour that stands out against the mark.
        if (const int color = RowColor(row); color != 0)
            return TextOnMark(MarkColour(color));
        return {};
    case Qt::BackgroundRole:
        if (const int color = RowColor(row); color != 0)
            return MarkColour(color);
        // Striping applies only to unmarked rows, and only to rows 1, 3, 5 and so on.
        if (row % 2 == 1)
            return OddRowBackground();
        return {};
    // The key is answered in every column, so any cell of a row gives its id.
    case KeyRole:
        return RowKey(row);
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::CheckStateRole ||
        m_columns[static_cast<std::size_t>(index.column())].kind != ListColumn::Kind::Check)
        return false;
    // Only Qt::Checked ticks the row; a partially checked value counts as unchecked.
    SetRowChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headings[section];
    // The marker's icon value picks between the ascending and descending pictures.
    if (role == Qt::DecorationRole && m_sortMarker && m_sortMarker->column == section)
        return m_sortMarker->icon == ItemIcon::SortAscending ? m_ascendingIcon : m_descendingIcon;
    return {};
}

bool ListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                              int role) {
    // Both EditRole and DisplayRole set the heading.
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= columnCount())
        return false;
    m_headings[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No cell is editable; only check columns let the user toggle them.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_columns[static_cast<std::size_t>(index.column())].kind == ListColumn::Kind::Check)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void ListDates::Reset(int rows, const QDateTime& now) {
    // A fresh vector: a long list's dates go back to the system with it.
    std::vector<QString>(static_cast<std::size_t>(rows)).swap(m_dates);
    m_made = 0;
    m_now = now;
}
