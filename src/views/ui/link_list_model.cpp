/*
 * A checkable model over a vector of `LinkRow`. Its title and address columns read the row when
 * asked. The three queries each walk all rows in order.
 */
#include "views/ui/link_list_model.h"

#include "views/layout_parameters.h"

LinkListModel::LinkListModel(QObject* parent)
    : ListModel(
          {
              {nullptr, {}, ListColumn::Kind::Check, kFixedFirstColumnWidth},
              {"LNG_MainForm_LinksTabSheet_Title",
               [this](int row) {
                   return Row(row).title;
               }},
              {"LNG_MainForm_LinksTabSheet_Link",
               [this](int row) {
                   return Row(row).url;
               }},
          },
          parent) {}

void LinkListModel::SetRows(std::vector<LinkRow> rows) {
    ResetRows([&] { m_rows = std::move(rows); });
}

// Gives every row's id and check state, the unchecked ones included.
std::vector<LinkCheck> LinkListModel::Checks() const {
    std::vector<LinkCheck> checks;
    for (const LinkRow& row : m_rows)
        checks.push_back({row.linkId, row.checked});
    return checks;
}

std::vector<int> LinkListModel::CheckedIds() const {
    std::vector<int> ids;
    for (const LinkRow& row : m_rows)
        if (row.checked)
            ids.push_back(row.linkId);
    return ids;
}

// The addresses of the checked rows, in list order.
QStringList LinkListModel::CheckedAddresses() const {
    QStringList addresses;
    for (const LinkRow& row : m_rows)
        if (row.checked)
            addresses << row.url;
    return addresses;
}
