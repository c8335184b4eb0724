#pragma once

#include "views/item_list_query.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QStringList>

#include <vector>

/// The item list of the Feeds page over the `ItemList` of a feed, in the query's order (the
/// database sorts; the model never does). Column 0 holds the read-state envelope and,
/// clipped, the row key (the item id); then the display date, the author, the title and the
/// hidden colour column.
///
/// Texts are decoded and cleaned when the view asks for them, which it does for the rows it
/// draws; display dates, which cost more, are also kept once made until the rows are replaced.
/// A long list thus fills in the time of its query. The sort marker shows as the decoration of
/// its column's header.
///
/// Drawing: unread rows are bold; a row with a colour gets it as its background; other odd rows
/// (counted from 0) a pale blue one. Read-only; main thread only.
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IconColumn, DateColumn, AuthorColumn, TitleColumn, ColorColumn, ColumnCount };
    /// The row key (item id) as an int, in every column.
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit ItemListModel(QObject* parent = nullptr);

    /// Replaces every row. `now` stands in for a timestamp that is no date.
    void SetRows(ItemList rows, const QDateTime& now);
    void Clear();
    [[nodiscard]] const ItemList& Rows() const { return m_rows; }
    /// One row with its texts decoded, as `ReadItemRows` gives it.
    [[nodiscard]] ItemRow Row(int row) const { return m_rows.Row(row); }

    /// Sets the read state (and with it the icon and the font) of one row.
    void SetRead(int row, int read);
    /// Sets the read state of many rows with one repaint.
    void SetReadOfRows(const std::vector<int>& rows, int read);
    /// Sets the colour mark of many rows with one repaint.
    void SetColorOfRows(const std::vector<int>& rows, int color);

    /// The sort code whose marker the header shows.
    void SetSortCode(int sortCode);
    [[nodiscard]] int SortCode() const { return m_sortCode; }

    /// How many rows have had their date made so far; for tests and measurements.
    [[nodiscard]] int FormattedDateCount() const { return m_formattedDates; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    /// Takes the heading texts the pages bind after the language is loaded.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    [[nodiscard]] const QString& DisplayDate(int row) const;

    ItemList m_rows;
    mutable std::vector<QString> m_dates; // null until the row is first drawn
    mutable int m_formattedDates = 0;
    QDateTime m_now;
    QLocale m_locale;
    int m_sortCode = 0;
    QStringList m_headings;
    QIcon m_unreadIcon;
    QIcon m_readIcon;
    QIcon m_ascendingIcon;
    QIcon m_descendingIcon;
};
