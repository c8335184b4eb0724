#pragma once

#include "views/container_lists.h"
#include "views/ui/list_model.h"

#include <vector>

/// The item list of the Folders or the News bins page over `CopyRow`s, columns as
/// `CopyListColumn`: the read envelope with the row key, a hidden column, then feed title,
/// display date, author and title. Folder copies draw as feed items (unread bold); bin copies
/// always show the open envelope and are never bold. The news-bin list shows its sort marker
/// in the header.
class CopyListModel : public ListModel {
    Q_OBJECT
public:
    enum class Kind { Folder, NewsBin };

    CopyListModel(Kind kind, QObject* parent = nullptr);

    void SetRows(std::vector<CopyRow> rows, const QDateTime& now);
    void Clear();
    [[nodiscard]] const std::vector<CopyRow>& Rows() const { return m_rows; }
    [[nodiscard]] const CopyRow& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    /// The first row whose key is `key`, -1 when there is none.
    [[nodiscard]] int RowOf(int key) const { return FirstRowWithKey(key); }

    void SetReadOfRows(const std::vector<int>& rows, int read);
    void SetColorOfRows(const std::vector<int>& rows, int color);
    /// The sort code whose marker the header shows (news bins).
    void SetSortCode(int sortCode);
    [[nodiscard]] int SortCode() const { return m_sortCode; }

private:
    static std::vector<ListColumn> Columns(Kind kind, const CopyListModel* self);
    [[nodiscard]] int RowTotal() const override { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int RowKey(int row) const override { return Row(row).key; }
    [[nodiscard]] bool RowUnread(int row) const override;
    [[nodiscard]] int RowColor(int row) const override { return Row(row).color; }

    Kind m_kind;
    std::vector<CopyRow> m_rows;
    ListDates m_dates;
    QDateTime m_now;
    int m_sortCode = 0;
};
