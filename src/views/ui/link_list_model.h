#pragma once

#include "views/links_list.h"
#include "views/ui/list_model.h"

#include <QStringList>

#include <vector>

/// The Links page's list: a check box in column 0 (the row key, the link id, in `KeyRole`),
/// then the title and the address as `ReadLinkList` gives them. The check boxes are the
/// working state; they reach the database only through `Checks()` and `SaveLinkChecks`.
class LinkListModel : public ListModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, TitleColumn, AddressColumn, ColumnCount };

    explicit LinkListModel(QObject* parent = nullptr);

    void SetRows(std::vector<LinkRow> rows);
    [[nodiscard]] const std::vector<LinkRow>& Rows() const { return m_rows; }
    /// Every row's check state, in list order.
    [[nodiscard]] std::vector<LinkCheck> Checks() const;
    /// The checked rows' ids and addresses, in list order.
    [[nodiscard]] std::vector<int> CheckedIds() const;
    [[nodiscard]] QStringList CheckedAddresses() const;

private:
    [[nodiscard]] const LinkRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    [[nodiscard]] int RowTotal() const override { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int RowKey(int row) const override { return Row(row).linkId; }
    [[nodiscard]] bool RowChecked(int row) const override { return Row(row).checked; }
    void SetRowChecked(int row, bool checked) override { m_rows.at(row).checked = checked; }

    std::vector<LinkRow> m_rows;
};
