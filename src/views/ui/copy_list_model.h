#pragma once

#include "views/container_lists.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QStringList>

#include <vector>

/// The item list of the Folders or the News bins page over `CopyRow`s, columns as
/// `CopyListColumn`: the read envelope with the row key, a hidden column, then feed title,
/// display date, author and title. Folder copies draw as feed items (unread bold); bin copies
/// always show the open envelope and are never bold. A colour mark is the row's background,
/// otherwise odd rows are pale blue. The news-bin list shows its sort marker in the header.
class CopyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Folder, NewsBin };
    static constexpr int KeyRole = Qt::UserRole + 1;

    CopyListModel(Kind kind, QObject* parent = nullptr);

    void SetRows(std::vector<CopyRow> rows, const QDateTime& now);
    void Clear();
    [[nodiscard]] const std::vector<CopyRow>& Rows() const { return m_rows; }
    [[nodiscard]] const CopyRow& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    /// The first row whose key is `key`, -1 when there is none.
    [[nodiscard]] int RowOf(int key) const;

    void SetReadOfRows(const std::vector<int>& rows, int read);
    void SetColorOfRows(const std::vector<int>& rows, int color);
    /// The sort code whose marker the header shows (news bins).
    void SetSortCode(int sortCode);
    [[nodiscard]] int SortCode() const { return m_sortCode; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void RowsChanged(const std::vector<int>& rows);

    Kind m_kind;
    std::vector<CopyRow> m_rows;
    mutable std::vector<QString> m_dates; // made when a row is first drawn
    QDateTime m_now;
    QLocale m_locale;
    int m_sortCode = 0;
    QStringList m_headings;
    QIcon m_unreadIcon;
    QIcon m_readIcon;
    QIcon m_ascendingIcon;
    QIcon m_descendingIcon;
};
