#pragma once

#include "core/size_scale.h"

#include <QRect>

class MainPages;
class QFont;
class QTreeView;
class QWidget;
class TSQLiteDatabase;

/// How much larger `font` draws than the same family at 8 points on a 96 dpi screen, the font
/// the built-in pixel sizes were chosen for: its average character width and its line height
/// against those of the reference, bounded as `SizeScale::Bounded` says. Widgets measure in
/// device-independent pixels, so a high-dpi screen's device pixel ratio is applied by the
/// toolkit on top of this and must not be multiplied in again.
[[nodiscard]] SizeScale FontSizeScale(const QFont& font);

/// The main window's place on a first start: the built-in 700 × 470 scaled by `scale`, raised
/// to three quarters of the `available` screen area and kept within it, centred.
[[nodiscard]] QRect FirstWindowGeometry(const QRect& available, const SizeScale& scale);

/// The height an items pane needs so that `list`, the last widget in it, shows `rows` rows
/// under its heading, with whatever sits above the list in the pane (feed header, filter) at
/// its preferred height.
[[nodiscard]] int ItemsPaneHeightForRows(const QWidget* itemsPane, const QTreeView* list, int rows);

/// For a database created in this run, where no size was set by the user: widens the items pane
/// of each page in the classical layout until its list shows `rows` rows, and stores that.
void GiveItemListsRows(TSQLiteDatabase& db, MainPages& pages, int rows);
