/*
 * Holds what reading pages share. `PutListModel` swaps a view's model and reapplies the column
 * layout. `ReadingPage` runs user-triggered work and selection handlers through `Guarded`, so a
 * thrown `std::exception` becomes a failure box. A repeating one-second timer calls the
 * overridable `OnReadCountdownElapsed` with the latest key from `StartReadCountdown`.
 * `m_selectingAll` is raised only around `selectAll`, so `ShownIndex` returns nothing for the
 * selection signals that call emits.
 */
#include "views/ui/reading_page.h"

#include "views/html_pages.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/list_model.h"
#include "views/ui/main_pages.h"
#include "views/ui/plain_text.h"

#include <QHeaderView>
#include <QTreeView>

#include <vector>

void PutListModel(QTreeView* view, ListModel* model, QAbstractItemView::SelectionMode mode,
                  bool keepWidths) {
    QHeaderView* header = view->header();
    std::vector<int> widths;
    // Widths are read before `setModel`, because the new model's sections start with default
    // sizes; without `keepWidths` none are read.
    for (int column = 0; keepWidths && column < header->count(); ++column)
        widths.push_back(header->sectionSize(column));
    QAbstractItemModel* placeholder = view->model();
    view->setModel(model);
    // Only a placeholder parented to the view is deleted, and only later from the event loop; a
    // model owned elsewhere is left alone.
    if (placeholder != nullptr && placeholder->parent() == view)
        placeholder->deleteLater();
    // A new model brings new header sections, which forget their sizes and resize modes.
    const std::vector<ListColumn>& columns = model->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        // A fixed width wins over a kept one. Kept widths go by position: a placeholder with 3
        // sections and a model with 5 columns leaves columns 3 and 4 at their default sizes.
        if (columns[i].fixedWidth > 0) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            header->resizeSection(column, columns[i].fixedWidth);
        } else if (i < widths.size()) {
            header->resizeSection(column, widths[i]);
        }
        if (columns[i].hidden)
            header->setSectionHidden(column, true);
    }
    view->setSelectionMode(mode);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

ReadingPage::ReadingPage(MainPages* pages, EmbeddedBrowser* browser, QObject* parent)
    : QObject(parent), m_pages(pages), m_browser(browser) {
    // Not single-shot: where the page cannot mark now, the countdown tries again a second later.
    m_readCountdown.setInterval(kMarkAsReadMs);
    // The timeout runs through `Guarded`, so a failing mark shows a box; the timer keeps repeating
    // either way.
    connect(&m_readCountdown, &QTimer::timeout, this,
            [this] { Guarded([this] { OnReadCountdownElapsed(); }); });
}

void ReadingPage::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        // Only `std::exception` is caught; anything else still propagates.
        ShowFailure(m_pages->window(), QString::fromUtf8(failure.what()));
    }
}

void ReadingPage::OnSelectionChanged(
    QTreeView* view,
    std::function<void(const QItemSelection& selected, const QItemSelection& deselected)> changed) {
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, changed = std::move(changed)](const QItemSelection& selected,
                                                 const QItemSelection& deselected) {
                Guarded([&] { changed(selected, deselected); });
            });
}

void ReadingPage::SelectRow(QTreeView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    // Replacing the selection with the whole row emits `selectionChanged`, which runs the handler
    // registered through `OnSelectionChanged`.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view->scrollTo(index);
}

void ReadingPage::SelectAllRows(QTreeView* view) {
    m_selectingAll = true;
    // `selectAll` emits its selection signals while the flag is raised, so handlers get an invalid
    // shown index.
    view->selectAll();
    m_selectingAll = false;
}

QModelIndex ReadingPage::ShownIndex(const QTreeView* view, const QItemSelection& selected) const {
    if (m_selectingAll || selected.isEmpty())
        return {};
    const QModelIndex current = view->currentIndex();
    // After a Shift-click from row 2 to row 5 with the focus on row 5, row 5 is shown. If the
    // focus lies outside the new selection, the last selected index is shown instead.
    return current.isValid() && selected.contains(current) ? current
                                                           : selected.indexes().constLast();
}

int ReadingPage::KeyOf(const QModelIndex& index) {
    // An invalid index, or key data that does not convert to an integer, yields 0.
    return index.isValid() ? index.data(ListModel::KeyRole).toInt() : 0;
}

void ReadingPage::ShowNoMessagePage() {
    if (m_browser != nullptr)
        m_browser->ShowHtml(QString::fromLatin1(kNoMessagePage));
}

void ReadingPage::StartReadCountdown(int key) {
    // The key is replaced, but a running timer is not restarted. Starting key 5 at 0 s and key 7
    // at 0.6 s marks key 7 at 1 s.
    m_pendingReadKey = key;
    if (!m_readCountdown.isActive())
        m_readCountdown.start();
}
