/*
 * Row helpers shared by the item lists. `SelectedRows` turns the selection model's rows into
 * sorted indices. `MoveFocusedRow` moves through the selection model, so the view's own selection
 * handling runs. `BusyCursor` sets the wait cursor on construction and restores it on destruction.
 */
#include "views/ui/item_list_actions.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

std::vector<int> SelectedRows(const QTreeView* view) {
    std::vector<int> rows;
    if (view->selectionModel() == nullptr)
        return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // `selectedRows` gives rows in selection order; sorting makes them top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool MoveFocusedRow(QTreeView* view, int step) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || view->model() == nullptr)
        return false;
    const int row = current.row() + step;
    if (row < 0 || row >= view->model()->rowCount())
        return false;
    const QModelIndex next = view->model()->index(row, 0);
    view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    view->scrollTo(next);
    return true;
}

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}
