#pragma once

#include "views/item_list_query.h"
#include "views/ui/list_model.h"

#include <vector>

/// The item list of the Feeds page over the `ItemList` of a feed, in the query's order (the
/// database sorts; the model never does). Column 0 holds the read-state envelope and,
/// clipped, the row key (the item id); then the display date, the author, the title and the
/// hidden colour column.
///
/// Texts are decoded and cleaned when the view asks for them, which it does for the rows it
/// draws; display dates, which cost more, are also kept once made until the rows are replaced.
/// A long list thus fills in the time of its query. Unread rows are bold.
class ItemListModel : public ListModel {
    Q_OBJECT
public:
    enum Column { IconColumn, DateColumn, AuthorColumn, TitleColumn, ColorColumn, ColumnCount };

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
    [[nodiscard]] int FormattedDateCount() const { return m_dates.Made(); }

private:
    [[nodiscard]] int RowTotal() const override { return m_rows.size(); }
    [[nodiscard]] int RowKey(int row) const override { return m_rows.ItemId(row); }
    [[nodiscard]] bool RowUnread(int row) const override { return m_rows.Read(row) == 0; }
    [[nodiscard]] int RowColor(int row) const override { return m_rows.Color(row); }
    [[nodiscard]] QIcon CellIcon(int row, int column) const override;

    ItemList m_rows;
    QIcon m_mediaIcon;
    ListDates m_dates;
    int m_sortCode = 0;
};
