/*
 * A table model over a feed's `ItemList`. Each visible column is a lambda reading one field of a
 * row on demand. Dates are kept in `m_dates` once made. Read and colour changes write into
 * `m_rows` and repaint only the roles they affect. `SetRows` and `Clear` replace everything inside
 * `ResetRows`.
 */
#include "views/ui/item_list_model.h"

#include "core/release_memory.h"
#include "views/layout_parameters.h"
#include "views/ui/list_icons.h"

ItemListModel::ItemListModel(QObject* parent)
    : ListModel(
          {
              {nullptr, [this](int row) { return QString::number(m_rows.ItemId(row)); },
               ListColumn::Kind::Icon, kFixedFirstColumnWidth},
              {"LNG_MainForm_FeedsTabSheet_ItemsPublished",
               [this](int row) {
                   // The timestamp lambda runs only when this row's date has not been made yet.
                   return m_dates.At(row, [&] { return m_rows.Timestamp(row); });
               }},
              {"LNG_MainForm_FeedsTabSheet_ItemsAuthor",
               [this](int row) {
                   return m_rows.Author(row);
               }},
              {"LNG_MainForm_FeedsTabSheet_ItemsTitle",
               [this](int row) {
                   return m_rows.Title(row);
               }},
              {.text = [this](int row) { return QString::number(m_rows.Color(row)); },
               .hidden = true},
          },
          parent, EnvelopeIcon(false), EnvelopeIcon(true)),
      m_mediaIcon(MediaFileIcon()) {
    SetSortMarker(SortMarkerOf(m_sortCode));
}

void ItemListModel::SetRows(ItemList rows, const QDateTime& now) {
    ResetRows([&] {
        m_rows = std::move(rows);
        // The date cache is sized to the new rows, so no date made for the old list survives.
        m_dates.Reset(m_rows.size(), now);
    });
    // The list grew by steps while it was read; the blocks it grew out of are free now.
    ReleaseFreedMemory();
}

void ItemListModel::Clear() {
    const bool hadRows = !m_rows.empty();
    ResetRows([&] {
        m_rows = ItemList();
        m_dates.Reset(0, {});
    });
    // Memory is released only when rows were actually dropped.
    if (hadRows)
        ReleaseFreedMemory();
}

void ItemListModel::SetRead(int row, int read) {
    m_rows.SetRead(row, read);
    RowsChanged(row, row, {Qt::DecorationRole, Qt::FontRole});
}

void ItemListModel::SetReadOfRows(const std::vector<int>& rows, int read) {
    for (const int row : rows)
        m_rows.SetRead(row, read);
    RowsChanged(rows, {Qt::DecorationRole, Qt::FontRole});
}

void ItemListModel::SetColorOfRows(const std::vector<int>& rows, int color) {
    for (const int row : rows)
        m_rows.SetColor(row, color);
    RowsChanged(rows, {Qt::DisplayRole, Qt::BackgroundRole});
}

void ItemListModel::SetSortCode(int sortCode) {
    m_sortCode = sortCode;
    SetSortMarker(SortMarkerOf(sortCode));
}

QIcon ItemListModel::CellIcon(int row, int column) const {
    // The media icon appears only in the title column, and only for rows with media.
    return column == TitleColumn && m_rows.HasMedia(row) ? m_mediaIcon : QIcon();
}
