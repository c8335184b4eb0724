#pragma once

#include <vector>

class QTreeView;

// What the item state actions share on every page: which rows are selected, and the move to
// the next or previous row.

/// The selected rows of a list, top to bottom.
[[nodiscard]] std::vector<int> SelectedRows(const QTreeView* view);

/// Moves the focus and the selection `step` rows from the focused row (Alt+N: 1, Alt+P: -1),
/// which runs the list's selection handling. Stays inside the list: nothing happens at its
/// ends or without a focused row. Returns whether it moved.
bool MoveFocusedRow(QTreeView* view, int step);

/// The busy cursor for as long as it lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
