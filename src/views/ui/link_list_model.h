#pragma once

#include "views/links_list.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

/// The Links page's list: a check box in column 0 (the row key, the link id, in `KeyRole`),
/// then the title and the address as `ReadLinkList` gives them. The check boxes are the
/// working state; they reach the database only through `Checks()` and `SaveLinkChecks`.
/// Odd rows (counted from 0) get the pale blue background. Main thread only.
class LinkListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, TitleColumn, AddressColumn, ColumnCount };
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit LinkListModel(QObject* parent = nullptr);

    void SetRows(std::vector<LinkRow> rows);
    [[nodiscard]] const std::vector<LinkRow>& Rows() const { return m_rows; }
    void SetAllChecked(bool checked);
    /// Every row's check state, in list order.
    [[nodiscard]] std::vector<LinkCheck> Checks() const;
    /// The checked rows' ids and addresses, in list order.
    [[nodiscard]] std::vector<int> CheckedIds() const;
    [[nodiscard]] QStringList CheckedAddresses() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<LinkRow> m_rows;
    QStringList m_headings;
};
