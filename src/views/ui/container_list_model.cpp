/*
 * A list model for the Folders or News bins list, whose columns, icons and counts depend on the
 * Kind it is built with. Columns builds the column set, and its getters read rows through the
 * model pointer. SetRows replaces every row, while SetCounts and AddToCounts change only the rows
 * whose key is the given id.
 */
#include "views/ui/container_list_model.h"

#include "views/layout_parameters.h"
#include "views/ui/list_icons.h"

// Folders get icon, title, unread and total columns; news bins get icon, title and messages.
// Columns 1 onward line up with folderList's three widths and newsBinList's two.
std::vector<ListColumn> ContainerListModel::Columns(Kind kind, const ContainerListModel* self) {
    std::vector<ListColumn> columns{
        {nullptr, [self](int row) { return QString::number(self->Row(row).id); },
         ListColumn::Kind::Icon, kFixedFirstColumnWidth},
        {kind == Kind::Folders ? "LNG_MainForm_FoldersTabSheet_FolderTitle"
                               : "LNG_MainForm_NewsBinsTabSheet_BinList_Title",
         [self](int row) {
             return self->Row(row).title;
         }},
    };
    if (kind == Kind::Folders)
        columns.push_back({"LNG_MainForm_FoldersTabSheet_FolderUnread", [self](int row) {
                               return QString::number(self->Row(row).unread);
                           }});
    columns.push_back({kind == Kind::Folders ? "LNG_MainForm_FoldersTabSheet_FolderTotal"
                                             : "LNG_MainForm_NewsBinsTabSheet_BinList_Messages",
                       [self](int row) {
                           return QString::number(self->Row(row).total);
                       }});
    return columns;
}

ContainerListModel::ContainerListModel(Kind kind, QObject* parent)
    : ListModel(Columns(kind, this), parent,
                kind == Kind::Folders ? FolderIcon(true) : NewsBinIcon(),
                kind == Kind::Folders ? FolderIcon(false) : NewsBinIcon()),
      m_kind(kind) {}

void ContainerListModel::SetRows(std::vector<ContainerRow> rows) {
    ResetRows([&] { m_rows = std::move(rows); });
}

void ContainerListModel::SetCounts(int id, int unread, int total) {
    ChangeRowsWithKey(id, [&](int row) {
        // News bins keep unread at 0 whatever is passed, since they show no unread column.
        m_rows[static_cast<size_t>(row)].unread = m_kind == Kind::Folders ? unread : 0;
        m_rows[static_cast<size_t>(row)].total = total;
    });
}

void ContainerListModel::AddToCounts(int id, int unread, int total) {
    ChangeRowsWithKey(id, [&](int row) {
        // These are deltas. For example, one item read gives unread -1 and total 0. For news bins,
        // only total changes.
        if (m_kind == Kind::Folders)
            m_rows[static_cast<size_t>(row)].unread += unread;
        m_rows[static_cast<size_t>(row)].total += total;
    });
}
