#pragma once

#include "views/container_lists.h"
#include "views/ui/list_model.h"

#include <vector>

/// The folder list (icon and key, title, unread, total) or the news-bin list (icon and key,
/// title, total) over `ContainerRow`s. The counts are the list's own copy, changed in place by
/// the item actions and the folder worker. Folder rows with unread copies are bold with the
/// single-folder icon; bins are never bold.
class ContainerListModel : public ListModel {
    Q_OBJECT
public:
    enum class Kind { Folders, NewsBins };
    enum Column { IconColumn = 0, TitleColumn = 1 };

    ContainerListModel(Kind kind, QObject* parent = nullptr);

    void SetRows(std::vector<ContainerRow> rows);
    [[nodiscard]] const std::vector<ContainerRow>& Rows() const { return m_rows; }
    /// The first row whose key is `id`, -1 when there is none.
    [[nodiscard]] int RowOf(int id) const { return FirstRowWithKey(id); }
    /// Sets the counts of every row whose key is `id`.
    void SetCounts(int id, int unread, int total);
    /// Adds to the counts of every row whose key is `id`.
    void AddToCounts(int id, int unread, int total);

    /// Where the unread and the total counts stand; -1 for the bins' missing unread column.
    [[nodiscard]] int UnreadColumn() const { return m_kind == Kind::Folders ? 2 : -1; }
    [[nodiscard]] int TotalColumn() const { return m_kind == Kind::Folders ? 3 : 2; }

private:
    static std::vector<ListColumn> Columns(Kind kind, const ContainerListModel* self);
    [[nodiscard]] int RowTotal() const override { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int RowKey(int row) const override { return Row(row).id; }
    [[nodiscard]] bool RowUnread(int row) const override {
        return m_kind == Kind::Folders && Row(row).HasUnread();
    }
    [[nodiscard]] const ContainerRow& Row(int row) const {
        return m_rows[static_cast<size_t>(row)];
    }

    Kind m_kind;
    std::vector<ContainerRow> m_rows;
};
