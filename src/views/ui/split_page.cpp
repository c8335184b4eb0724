#include "views/ui/split_page.h"

#include "views/layout_parameters.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QSplitter* NewDivider(Qt::Orientation orientation, QWidget* parent) {
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setHandleWidth(kDividerThickness);
    // With opaque resizing the splitter reports every step of a drag; the layout is stored per
    // drop, so the panes follow only when the divider is released.
    splitter->setOpaqueResize(false);
    // A pane dragged to nothing could not be found again by most readers.
    splitter->setChildrenCollapsible(false);
    return splitter;
}

QWidget* NewPane(const char* name, QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return pane;
}

} // namespace

DividedPage::DividedPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_left = NewDivider(Qt::Horizontal, this);
    m_left->setObjectName(QStringLiteral("LeftDivider"));
    m_leftPane = NewPane("LeftPane", m_left);
    m_right = NewDivider(Qt::Vertical, m_left);
    m_right->setObjectName(QStringLiteral("RightDivider"));
    m_itemsPane = NewPane("ItemsPane", m_right);
    m_browserPane = NewPane("BrowserPane", m_right);
    m_left->addWidget(m_leftPane);
    m_left->addWidget(m_right);
    m_right->addWidget(m_itemsPane);
    m_right->addWidget(m_browserPane);
    // Only the browser grows with the window; the other panes keep what they were given.
    m_left->setStretchFactor(0, 0);
    m_left->setStretchFactor(1, 1);
    m_right->setStretchFactor(0, 0);
    m_right->setStretchFactor(1, 1);
    layout->addWidget(m_left);

    connect(m_left, &QSplitter::splitterMoved, this,
            [this] { Q_EMIT leftDividerMoved(LeftPaneWidth()); });
    connect(m_right, &QSplitter::splitterMoved, this,
            [this] { Q_EMIT rightDividerMoved(ItemsPaneExtent()); });
}

void DividedPage::RestoreDividers(int left, int right) {
    left = std::max(left, 0);
    m_left->setSizes({left, std::max(m_left->width() - left - m_left->handleWidth(), 0)});
    SetItemsPaneExtent(right);
}

int DividedPage::LeftPaneWidth() const {
    return m_left->sizes().value(0);
}

int DividedPage::ItemsPaneExtent() const {
    return m_right->sizes().value(0);
}

void DividedPage::SetRightOrientation(bool sideBySide) {
    m_right->setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
}

int DividedPage::RightSideExtent() const {
    return m_right->orientation() == Qt::Horizontal ? m_right->width() : m_right->height();
}

void DividedPage::SetItemsPaneExtent(int extent) {
    extent = std::max(extent, 0);
    // The browser gets the rest of what the right side measures now. Before the page is laid
    // out that is a guess, but the items pane's stretch factor of 0 keeps `extent` for it once
    // the real size arrives.
    m_right->setSizes({extent, std::max(RightSideExtent() - extent - m_right->handleWidth(), 0)});
}

SplitPage::SplitPage(QWidget* parent) : DividedPage(parent) {}

void SplitPage::SetThreeColumns(bool threeColumns) {
    m_threeColumns = threeColumns;
    SetRightOrientation(threeColumns);
    SetItemsPaneExtent(RightSideExtent() / 2);
}

SearchPage::SearchPage(QWidget* parent) : DividedPage(parent) {
    ControlsPane()->setMinimumWidth(kSearchControlsMinWidth);
}
