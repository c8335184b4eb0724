#pragma once

#include "views/item_list_query.h"
#include "views/ui/row_colours.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QLocale>

#include <functional>
#include <optional>
#include <vector>

/// One column of a list: its heading, how its cells show and where a page puts it.
struct ListColumn {
    enum class Kind {
        Text,
        /// The row's unread or read icon, and its text clipped by the narrow width.
        Icon,
        /// A check box the user ticks.
        Check,
    };
    /// Text key of the heading; null for a column without one (icons, keys, hidden values).
    const char* heading = nullptr;
    /// The cell's text in a row; none for a column that shows no text.
    std::function<QVariant(int row)> text;
    Kind kind = Kind::Text;
    /// A width the column always keeps, in pixels; 0 for one the page sets or stores.
    int fixedWidth = 0;
    /// Never shown: a value the page reads or a sort needs.
    bool hidden = false;
    /// Where the text sits; none leaves it to the view.
    Qt::Alignment alignment = {};
};

/// What every list of the reading pages shares, over rows that a subclass keeps and counts:
/// the column table (headings, cell texts, alignment, check boxes), the row key in `KeyRole`,
/// unread rows bold with the unread icon, a colour mark as the row's background (with black or
/// white text, whichever stands out) and otherwise striped odd rows (counted from 0, as the
/// desktop's scheme wants them), an optional sort marker in the header, and the signals
/// of rows that change in place. A list then states only its columns, its rows and how a row
/// reads. Read-only but for the check boxes; main thread only.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The row key as an int, in every column.
    static constexpr int KeyRole = Qt::UserRole + 1;

    [[nodiscard]] const std::vector<ListColumn>& Columns() const { return m_columns; }
    /// Ticks or clears every check box with one repaint.
    void SetAllChecked(bool checked);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    /// Takes the heading texts the pages bind after the language is loaded.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    /// `unreadIcon` and `readIcon` are what an icon column shows.
    ListModel(std::vector<ListColumn> columns, QObject* parent, QIcon unreadIcon = {},
              QIcon readIcon = {});

    [[nodiscard]] virtual int RowTotal() const = 0;
    [[nodiscard]] virtual int RowKey(int row) const = 0;
    /// Unread rows are bold and show the unread icon.
    [[nodiscard]] virtual bool RowUnread(int /*row*/) const { return false; }
    /// A colour mark (`ItemColorComponents`); 0 for none.
    [[nodiscard]] virtual int RowColor(int /*row*/) const { return 0; }
    [[nodiscard]] virtual QIcon RowIcon(int row) const;
    /// A picture beside the text of a column that is not the icon column; none by default.
    [[nodiscard]] virtual QIcon CellIcon(int /*row*/, int /*column*/) const { return {}; }
    [[nodiscard]] virtual QString RowToolTip(int /*row*/) const { return {}; }
    [[nodiscard]] virtual bool RowChecked(int /*row*/) const { return false; }
    virtual void SetRowChecked(int /*row*/, bool /*checked*/) {}

    /// Replaces the rows: `replace` runs inside the model reset.
    void ResetRows(const std::function<void()>& replace);
    /// Repaints rows `first` to `last` in every column, for `roles` (all when empty).
    void RowsChanged(int first, int last, const QList<int>& roles = {});
    /// Repaints the span of `rows` (in any order) with one signal; nothing when empty.
    void RowsChanged(const std::vector<int>& rows, const QList<int>& roles = {});
    /// Runs `change` on every row whose key is `key` and repaints each such row.
    void ChangeRowsWithKey(int key, const std::function<void(int row)>& change);
    /// The first row whose key is `key`, -1 when there is none.
    [[nodiscard]] int FirstRowWithKey(int key) const;
    /// Puts the rows in `order` (the old row of each new position), moving selection and
    /// focus with them; `permute` reorders the subclass's rows the same way.
    void MoveRows(const std::vector<int>& order, const std::function<void()>& permute);

    /// Shows a sort marker in the header from now on, at `marker`'s column.
    void SetSortMarker(std::optional<SortMarker> marker);

private:
    std::vector<ListColumn> m_columns;
    QStringList m_headings;
    QIcon m_unreadIcon;
    QIcon m_readIcon;
    std::optional<SortMarker> m_sortMarker;
    QIcon m_ascendingIcon;
    QIcon m_descendingIcon;
};

/// The display dates of a list, made when a row is first drawn (the view asks for the rows in
/// sight only) and kept until the rows are replaced.
class ListDates {
public:
    /// Forgets every date; `now` stands in for a timestamp that is no date.
    void Reset(int rows, const QDateTime& now);
    /// The date of `row`, made from `timestamp()` (the stored text) when first asked for.
    template <class Timestamp>
    [[nodiscard]] const QString& At(int row, const Timestamp& timestamp) const {
        QString& date = m_dates[static_cast<std::size_t>(row)];
        if (date.isNull()) {
            date = ItemDisplayDate(timestamp(), m_now, m_locale);
            ++m_made;
        }
        return date;
    }
    /// How many dates were made since the last reset.
    [[nodiscard]] int Made() const { return m_made; }

private:
    mutable std::vector<QString> m_dates;
    mutable int m_made = 0;
    QDateTime m_now;
    QLocale m_locale;
};
