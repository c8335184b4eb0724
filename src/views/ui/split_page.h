#pragma once

#include <QWidget>

class QSplitter;

/// A page cut into three panes by two dividers: the left pane, then on the right the items
/// pane and the browser pane. The panes are empty containers with a margin-free QVBoxLayout
/// for the page's owner to fill. The left pane and the items pane keep their size when the page
/// is resized; the browser pane takes what is left.
///
/// Divider positions are reported once per drop, never while a divider is being dragged: the
/// dividers resize non-opaquely (a line follows the pointer and the panes move on release), so
/// QSplitter::splitterMoved fires exactly once, when the user lets go. Setting positions from
/// code reports nothing.
class DividedPage : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QWidget* LeftPane() const { return m_leftPane; }
    [[nodiscard]] QWidget* ItemsPane() const { return m_itemsPane; }
    [[nodiscard]] QWidget* BrowserPane() const { return m_browserPane; }

    /// The left pane's width and the items pane's extent along the right divider's axis
    /// (height when the panes are stacked, width when side by side), as a later layout pass
    /// keeps them. Negative values count as 0.
    void RestoreDividers(int left, int right);

    /// Width of the left pane.
    [[nodiscard]] int LeftPaneWidth() const;
    /// Height of the items pane when stacked above the browser, its width when beside it.
    [[nodiscard]] int ItemsPaneExtent() const;

    /// The splitters themselves, for pointer-driven tests and styling.
    [[nodiscard]] QSplitter* LeftDivider() const { return m_left; }
    [[nodiscard]] QSplitter* RightDivider() const { return m_right; }

Q_SIGNALS:
    /// The user dropped the left divider; `widthPx` is the left pane's new width.
    void leftDividerMoved(int widthPx);
    /// The user dropped the right divider; `px` is the new `ItemsPaneExtent()`.
    void rightDividerMoved(int px);

protected:
    explicit DividedPage(QWidget* parent);

    /// Points the right divider's axis: side by side when `sideBySide`, stacked otherwise.
    /// Leaves the pane sizes to the caller.
    void SetRightOrientation(bool sideBySide);
    /// The right side's extent along the right divider's axis.
    [[nodiscard]] int RightSideExtent() const;
    /// Gives the items pane `extent` pixels and the browser pane the rest of the right side.
    void SetItemsPaneExtent(int extent);

private:
    QSplitter* m_left = nullptr;
    QSplitter* m_right = nullptr;
    QWidget* m_leftPane = nullptr;
    QWidget* m_itemsPane = nullptr;
    QWidget* m_browserPane = nullptr;
};

/// The Feeds, Folders and News bins pages: the container list on the left, the item list and
/// one browser on the right, either stacked (classical) or side by side (three columns).
class SplitPage : public DividedPage {
    Q_OBJECT
public:
    explicit SplitPage(QWidget* parent = nullptr);

    /// Switches the split mode and always gives the items pane half of the right side (rounded
    /// down): half its height in classical mode, half its width in three columns. Choosing the
    /// mode the page is already in resets the halves as well.
    void SetThreeColumns(bool threeColumns);
    [[nodiscard]] bool ThreeColumns() const { return m_threeColumns; }

private:
    bool m_threeColumns = false;
};

/// The Search page: the search controls on the left, never narrower than
/// kSearchControlsMinWidth, and the results always above the browser.
class SearchPage : public DividedPage {
    Q_OBJECT
public:
    explicit SearchPage(QWidget* parent = nullptr);

    [[nodiscard]] QWidget* ControlsPane() const { return LeftPane(); }
    [[nodiscard]] QWidget* ResultsPane() const { return ItemsPane(); }
};
