/*
 * Derives window and pane sizes from the font in use. FontSizeScale compares a font with the same
 * family at 8 points on a 96 dpi screen and yields a SizeScale; FirstWindowGeometry applies that
 * scale to the first-start window size. ItemsPaneHeightForRows measures how high an items pane
 * must be for a number of list rows, and GiveItemListsRows uses it to raise each two-column page's
 * stored divider in the database.
 */
#include "app/desktop_sizes.h"

#include "views/layout_parameters.h"
#include "views/ui/main_pages.h"
#include "views/ui/split_page.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr double kReferencePoints = 8.0;
constexpr double kReferenceDpi = 96.0;
constexpr int kFirstWidth = 700;
constexpr int kFirstHeight = 470;

} // namespace

SizeScale FontSizeScale(const QFont& font) {
    const QFontMetricsF current(font);
    // The same family at 8 pt on a 96 dpi screen is 8/72 inch × 96 = 10.67 pixels high; set as
    // a point size on this screen, that is (10.67 × 72 / this screen's dpi) points.
    QFont reference(font);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenDpi = screen != nullptr && screen->logicalDotsPerInchY() > 0
                                 ? screen->logicalDotsPerInchY()
                                 : kReferenceDpi;
    // E.g. on a 144 dpi screen the reference is set to 8 × 96 / 144 = 5.33 pt, which draws at the
    // 10.67 pixels a 96 dpi screen gives 8 pt.
    reference.setPointSizeF(kReferencePoints * kReferenceDpi / screenDpi);
    const QFontMetricsF measured(reference);
    // A reference measuring zero falls back to a ratio of 1.0 instead of dividing by zero; a
    // 7.5-pixel average character against 6 pixels gives 1.25.
    const double width = measured.averageCharWidth() > 0
                             ? current.averageCharWidth() / measured.averageCharWidth()
                             : 1.0;
    const double height = measured.height() > 0 ? current.height() / measured.height() : 1.0;
    return SizeScale::Bounded(width, height);
}

QRect FirstWindowGeometry(const QRect& available, const SizeScale& scale) {
    // On 1920 × 1080 at scale 1.0, three quarters wins: max(700, 1440) = 1440 and max(470, 810) =
    // 810. On 800 × 600 the scaled 700 beats 600 and the available 800 does not cut it.
    const int width =
        std::min(std::max(scale.Width(kFirstWidth), available.width() * 3 / 4), available.width());
    const int height = std::min(std::max(scale.Height(kFirstHeight), available.height() * 3 / 4),
                                available.height());
    QRect placed(0, 0, width, height);
    // Centred on the available area's centre, so the rectangle is in the same coordinates as
    // `available`, screen offset included.
    placed.moveCenter(available.center());
    return placed;
}

int ItemsPaneHeightForRows(const QWidget* itemsPane, const QTreeView* list, int rows) {
    int above = 0;
    if (const QLayout* layout = itemsPane->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            const QWidget* widget = layout->itemAt(i)->widget();
            // Spacers and nested layouts have no widget and are skipped along with the list itself
            // and hidden widgets.
            if (widget == nullptr || widget == list || widget->isHidden())
                continue;
            // Spacing is counted once per visible widget; an unset spacing of -1 counts as zero.
            above += widget->sizeHint().height() + std::max(layout->spacing(), 0);
        }
        const QMargins margins = layout->contentsMargins();
        above += margins.top() + margins.bottom();
    }
    // A row is as high as the list's text or its 16-pixel icons, plus the style's padding.
    const int text = list->fontMetrics().height();
    // E.g. 15-pixel text, 16-pixel icons and a focus margin of 1 give max(15, 16) + 2 + 2 = 20
    // pixels per row.
    const int row = std::max(text, list->iconSize().isValid() ? list->iconSize().height() : 16) +
                    2 * list->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, list) + 2;
    const int heading = list->header()->sizeHint().height();
    // The frame is counted twice, above and below the list.
    return above + heading + rows * row + 2 * list->frameWidth();
}

void GiveItemListsRows(TSQLiteDatabase& db, MainPages& pages, int rows) {
    const std::array<std::pair<MainPage, QTreeView*>, 3> lists{{
        {MainPage::Feeds, pages.FeedItemList()},
        {MainPage::Folders, pages.FolderItemList()},
        {MainPage::NewsBins, pages.NewsBinItemList()},
    }};
    const LayoutParameters stored = ReadLayoutParameters(db);
    for (const auto& [page, list] : lists) {
        const PageSplit* split = stored.SplitOf(page);
        // Pages without a stored split, or in the three-column layout, keep what they have.
        if (split == nullptr || split->threeColumns)
            continue;
        const int wanted = ItemsPaneHeightForRows(pages.Page(page)->ItemsPane(), list, rows);
        // A pane already at least this high is never shrunk.
        if (split->right >= wanted)
            continue;
        // The left divider keeps its stored place; only the right one moves, and it is saved at
        // once.
        pages.Page(page)->RestoreDividers(split->left, wanted);
        SaveDivider(db, page, DividerSide::Right, wanted);
    }
}
