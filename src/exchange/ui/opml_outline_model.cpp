/*
 * Presents a flat list of OPML outlines as a six-column table whose only editable state is the
 * check mark on feed rows. `m_checked` runs parallel to `m_outlines` with one flag per row, and
 * `SetOutlines` resets both together, so every other method can index them by the same row. Views
 * read through `data`, `headerData` and `flags`, and clicks on check boxes come back through
 * `setData`. `SetAllChecked`, `CheckedCount` and `CheckedOutlines` serve the dialog's buttons and
 * the import. Column 0 carries only the check box, so the header captions are shifted by one.
 */
#include "exchange/ui/opml_outline_model.h"

#include "views/ui/plain_text.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>

#include <algorithm>

namespace {

// Reads the stored bytes as UTF-8.
QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

void OpmlOutlineModel::SetOutlines(std::vector<OpmlOutline> outlines) {
    beginResetModel();
    m_outlines = std::move(outlines);
    // Both vectors change inside the reset, so attached views drop their cached indexes before the
    // row count changes.
    m_checked.assign(m_outlines.size(), false);
    endResetModel();
}

void OpmlOutlineModel::SetAllChecked(bool checked) {
    for (std::size_t row = 0; row < m_outlines.size(); ++row)
        m_checked[row] = checked && m_outlines[row].IsFeed();
    // With no rows, `rowCount() - 1` would be -1 and give an invalid index, so no signal is sent.
    if (!m_outlines.empty())
        Q_EMIT dataChanged(index(0, CheckColumn), index(rowCount() - 1, CheckColumn),
                           {Qt::CheckStateRole});
}

std::vector<OpmlOutline> OpmlOutlineModel::CheckedOutlines() const {
    std::vector<OpmlOutline> checked;
    for (std::size_t row = 0; row < m_outlines.size(); ++row) {
        if (m_checked[row])
            checked.push_back(m_outlines[row]);
    }
    return checked;
}

int OpmlOutlineModel::CheckedCount() const {
    return static_cast<int>(std::ranges::count(m_checked, true));
}

void OpmlOutlineModel::SetHeaders(QStringList headers) {
    m_headers = std::move(headers);
    // Announces all six sections, including the caption-less column 0.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int OpmlOutlineModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so only the invisible root has rows; nesting is shown by indentation
    // instead.
    return parent.isValid() ? 0 : static_cast<int>(m_outlines.size());
}

int OpmlOutlineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OpmlOutlineModel::data(const QModelIndex& index, int role) const {
    // Rejects rows past the last outline, so the vector lookups below stay in range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const OpmlOutline& outline = m_outlines[row];
    // Folder and other non-feed rows get nothing here and end at the empty return below, so they
    // show no check box.
    if (role == Qt::CheckStateRole && index.column() == CheckColumn && outline.IsFeed())
        return m_checked[row] ? Qt::Checked : Qt::Unchecked;
    // Applies to every column of a folder row, not only the title.
    if (role == Qt::FontRole && outline.IsFolder()) {
        QFont font;
        font.setBold(true);
        return font;
    }
    // An outline that is neither feed nor folder (a bookmark, an empty folder) is never added.
    if (role == Qt::ForegroundRole && !outline.IsFeed() && !outline.IsFolder())
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    // Every row has a picture, so the indentation lines the titles up.
    if (role == Qt::DecorationRole && index.column() == TitleColumn)
        return QApplication::style()->standardIcon(outline.IsFolder() ? QStyle::SP_DirIcon
                                                                      : QStyle::SP_FileIcon);
    // The tooltip appears only when the outline has a non-empty `folder` value.
    if (role == Qt::ToolTipRole && index.column() == TitleColumn && !outline.folder.empty())
        return PlainToolTip(Text(outline.folder));
    // Only display text remains from here; every other role returns an empty QVariant.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TitleColumn:
        // Four spaces per level show what is inside which folder.
        return QString(outline.depth * 4, QLatin1Char(' ')) + Text(outline.title);
    case LanguageColumn:
        return Text(outline.language);
    case DescriptionColumn:
        return Text(outline.description);
    case XmlUrlColumn:
        return Text(outline.xmlUrl);
    case HtmlUrlColumn:
        return Text(outline.htmlUrl);
    // The check column shows no text, only its check box.
    default:
        return {};
    }
}

QVariant OpmlOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Section 1 (the title) maps to `m_headers[0]`. A list with fewer than five captions leaves
    // the missing ones empty, because `value()` returns an empty string when the index is out of
    // range.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section <= CheckColumn)
        return {};
    return m_headers.value(section - 1);
}

Qt::ItemFlags OpmlOutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the check column of a feed row can be ticked, matching what `data` reports.
    if (index.column() == CheckColumn && m_outlines[static_cast<std::size_t>(index.row())].IsFeed())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool OpmlOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Uses the same conditions as `flags`, so a check state sent to any other cell is refused and
    // nothing is stored.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != CheckColumn ||
        !m_outlines[static_cast<std::size_t>(index.row())].IsFeed())
        return false;
    // Any value other than `Qt::Checked`, including `Qt::PartiallyChecked`, clears the flag.
    m_checked[static_cast<std::size_t>(index.row())] = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}
