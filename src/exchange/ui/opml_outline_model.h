#pragma once

#include "exchange/opml_reader.h"

#include <QAbstractTableModel>

#include <vector>

/// The rows of the OPML import list: every outline in document order, folders in bold with the
/// outlines inside them indented below. Only feed rows have a check box; the list is read-only
/// apart from those.
class OpmlOutlineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        CheckColumn,
        TitleColumn,
        LanguageColumn,
        DescriptionColumn,
        XmlUrlColumn,
        HtmlUrlColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    /// Replaces the rows; every feed row starts unchecked.
    void SetOutlines(std::vector<OpmlOutline> outlines);
    /// Sets or clears every feed row's check box.
    void SetAllChecked(bool checked);
    /// The checked feed rows, in list order.
    [[nodiscard]] std::vector<OpmlOutline> CheckedOutlines() const;
    [[nodiscard]] int CheckedCount() const;
    [[nodiscard]] const OpmlOutline& Outline(int row) const { return m_outlines.at(row); }
    /// Captions of columns 1 to 5, bound on every show.
    void SetHeaders(QStringList headers);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    std::vector<OpmlOutline> m_outlines;
    std::vector<bool> m_checked;
    QStringList m_headers;
};
