/*
 * Builds the item list's columns as closures over the model itself and keeps the rows, a reference
 * time and the display dates in step. SetRows replaces all three inside ResetRows, so views see
 * one reset. SetReadOfRows and SetColorOfRows change rows in place and report only those rows. The
 * kind decides whether rows can be unread and whether the header carries a sort marker.
 */
#include "views/ui/copy_list_model.h"

#include "views/layout_parameters.h"
#include "views/ui/list_icons.h"

std::vector<ListColumn> CopyListModel::Columns(Kind kind, const CopyListModel* self) {
    const bool folder = kind == Kind::Folder;
    // The order must match the Copy*Column indexes the controller sizes: icon, hidden, feed, date,
    // author, title.
    return {
        {nullptr, [self](int row) { return QString::number(self->Row(row).key); },
         ListColumn::Kind::Icon, kFixedFirstColumnWidth},
        {.text =
             [self, folder](int row) {
                 // The hidden column holds the feed id for folders and the colour for bins.
                 return QString::number(folder ? self->Row(row).feedId : self->Row(row).color);
             },
         .hidden = true},
        {folder ? "LNG_MainForm_FoldersTabSheet_ItemsFeed"
                : "LNG_MainForm_NewsBinsTabSheet_ItemList_FeedTitle",
         [self](int row) {
             return self->Row(row).feedTitle;
         }},
        {folder ? "LNG_MainForm_FoldersTabSheet_ItemsPublished"
                : "LNG_MainForm_NewsBinsTabSheet_ItemList_DateTime",
         [self](int row) {
             // Dates go through m_dates, which SetRows resets with the row count and the reference
             // time.
             return self->m_dates.At(row, [&] { return self->Row(row).timestamp; });
         }},
        {folder ? "LNG_MainForm_FoldersTabSheet_ItemsAuthor"
                : "LNG_MainForm_NewsBinsTabSheet_ItemList_Author",
         [self](int row) {
             return self->Row(row).author;
         }},
        {folder ? "LNG_MainForm_FoldersTabSheet_ItemsTitle"
                : "LNG_MainForm_NewsBinsTabSheet_ItemList_Title",
         [self](int row) {
             return self->Row(row).title;
         }},
    };
}

CopyListModel::CopyListModel(Kind kind, QObject* parent)
    : ListModel(Columns(kind, this), parent, EnvelopeIcon(false), EnvelopeIcon(true)),
      m_kind(kind) {
    // The bin marker is set at once from the default sort code 0.
    if (kind == Kind::NewsBin)
        SetSortMarker(NewsBinSortMarkerOf(m_sortCode));
}

void CopyListModel::SetRows(std::vector<CopyRow> rows, const QDateTime& now) {
    ResetRows([&] {
        m_rows = std::move(rows);
        m_now = now;
        // The dates are reset together with the rows, so their count always matches m_rows.
        m_dates.Reset(static_cast<int>(m_rows.size()), now);
    });
}

void CopyListModel::Clear() {
    // Keeps the last reference time, so clearing needs no new clock read.
    SetRows({}, m_now);
}

bool CopyListModel::RowUnread(int row) const {
    return m_kind == Kind::Folder && Row(row).read == 0;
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
    if (m_kind == Kind::NewsBin)
        SetSortMarker(NewsBinSortMarkerOf(sortCode));
    else
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, CopyColumnCount - 1);
}
