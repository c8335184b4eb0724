#pragma once

#include "views/container_lists.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <vector>

/// The folder list (icon and key, title, unread, total) or the news-bin list (icon and key,
/// title, total) over `ContainerRow`s. The counts are the list's own copy, changed in place by
/// the item actions and the folder worker. Folder rows with unread copies are bold with the
/// single-folder icon; bins are never bold. Odd rows get the pale blue background.
class ContainerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Folders, NewsBins };
    enum Column { IconColumn = 0, TitleColumn = 1 };
    static constexpr int KeyRole = Qt::UserRole + 1;

    ContainerListModel(Kind kind, QObject* parent = nullptr);

    void SetRows(std::vector<ContainerRow> rows);
    [[nodiscard]] const std::vector<ContainerRow>& Rows() const { return m_rows; }
    /// The first row whose key is `id`, -1 when there is none.
    [[nodiscard]] int RowOf(int id) const;
    /// Sets the counts of every row whose key is `id`.
    void SetCounts(int id, int unread, int total);
    /// Adds to the counts of every row whose key is `id`.
    void AddToCounts(int id, int unread, int total);

    /// Where the unread and the total counts stand; -1 for the bins' missing unread column.
    [[nodiscard]] int UnreadColumn() const { return m_kind == Kind::Folders ? 2 : -1; }
    [[nodiscard]] int TotalColumn() const { return m_kind == Kind::Folders ? 3 : 2; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void RowChanged(size_t row);

    Kind m_kind;
    std::vector<ContainerRow> m_rows;
    QStringList m_headings;
    QIcon m_unreadIcon;
    QIcon m_readIcon;
};
