// The item state actions of the Feeds page: read marks, colours, deletion, next and previous.
#include "store/enclosure_rows.h"
#include "store/sqlite_database.h"
#include "views/feed_lists.h"
#include "views/html_pages.h"
#include "views/item_events.h"
#include "views/item_list_query.h"
#include "views/item_state.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/item_list_actions.h"
#include "views/ui/item_list_model.h"

#include <QKeyEvent>
#include <QTreeView>
#include <QWebEnginePage>

namespace {

// Copies the ids into a `QList`, the form in which the `ItemEvents` signals below carry them.
QList<int> AsList(const std::vector<int>& ids) {
    return QList<int>(ids.begin(), ids.end());
}

} // namespace

// Reads each id from the model's rows in the order `SelectedRows` gives, which is sorted, so the
// ids run top to bottom and line up index by index with that function's rows.
std::vector<int> FeedsPageController::SelectedItemIds() const {
    std::vector<int> ids;
    for (const int row : SelectedRows(ItemView()))
        ids.push_back(m_itemModel->Rows().ItemId(row));
    return ids;
}

void FeedsPageController::MarkSelectedItems(bool read) {
    if (m_shownFeedId == 0)
        return;
    // Decided by the icon shown: only rows showing the other state are asked to change.
    std::vector<int> rows;
    std::vector<int> ids;
    for (const int row : SelectedRows(ItemView())) {
        // A row whose `Read` is 0 is unread; marking read keeps only those, and marking unread
        // keeps only rows with a nonzero `Read`, so rows already in the asked state are neither
        // written nor repainted.
        if ((m_itemModel->Rows().Read(row) == 0) == read) {
            rows.push_back(row);
            ids.push_back(m_itemModel->Rows().ItemId(row));
        }
    }
    if (rows.empty())
        return;
    // The database is written first; the model rows, the feed row's counts and the announcement
    // follow from the same `ids` and `rows`.
    const ItemStateChange change =
        SetItemsRead(*m_parts.db, ItemSource::Feed, m_shownFeedId, ids, read);
    m_itemModel->SetReadOfRows(rows, read ? 1 : 0);
    // `counts` is optional; when it is empty the feed row keeps the numbers it showed.
    if (change.counts)
        m_feedModel->SetCounts(m_shownFeedId, change.counts->Unread(), change.counts->total);
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->readChanged(AsList(ids), read ? 1 : 0);
}

void FeedsPageController::MarkAllItemsRead() {
    if (m_shownFeedId == 0)
        return;
    const ItemList& list = m_itemModel->Rows();
    std::vector<int> rows;
    std::vector<int> ids;
    // Walks every row the model holds, which are only the rows the filter let through, and picks
    // the unread ones.
    for (int row = 0; row < list.size(); ++row) {
        if (list.Read(row) == 0) {
            rows.push_back(row);
            ids.push_back(list.ItemId(row));
        }
    }
    if (rows.empty())
        return;
    // The wait cursor stays until the function returns, over the database write and the repaint.
    const BusyCursor busy;
    const ItemStateChange change =
        SetItemsRead(*m_parts.db, ItemSource::Feed, m_shownFeedId, ids, true);
    m_itemModel->SetReadOfRows(rows, 1);
    if (change.counts)
        m_feedModel->SetCounts(m_shownFeedId, change.counts->Unread(), change.counts->total);
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->readChanged(AsList(ids), 1);
}

// Uses the selected feed, which may differ from the shown one; the rows on screen change only when
// the two match.
void FeedsPageController::MarkFeedRead() {
    const std::optional<int> feedId = SelectedFeedId();
    if (!feedId)
        return;
    const BusyCursor busy;
    const ItemStateChange change = MarkFeedAsRead(*m_parts.db, *feedId);
    if (*feedId == m_shownFeedId) {
        // Every row index of the list, e.g. 3 rows give {0, 1, 2}, all set to read without
        // checking their state.
        std::vector<int> rows(static_cast<size_t>(m_itemModel->rowCount()));
        for (size_t row = 0; row < rows.size(); ++row)
            rows[row] = static_cast<int>(row);
        m_itemModel->SetReadOfRows(rows, 1);
    }
    if (change.counts)
        m_feedModel->SetCounts(*feedId, change.counts->Unread(), change.counts->total);
    // The feed id is announced instead of item ids, since the change also covers items the filter
    // hides.
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->feedMarkedRead(*feedId);
}

void FeedsPageController::SetSelectedItemsColor(int color) {
    const std::vector<int> rows = SelectedRows(ItemView());
    if (rows.empty())
        return;
    const BusyCursor busy;
    // Reads the same selection as `rows`, so ids and rows correspond index by index.
    const std::vector<int> ids = SelectedItemIds();
    SetItemsColor(*m_parts.db, ItemSource::Feed, ids, color);
    m_itemModel->SetColorOfRows(rows, color);
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->colorChanged(AsList(ids), color);
}

void FeedsPageController::DeleteSelectedItems(const std::function<bool()>& confirm) {
    if (m_shownFeedId == 0)
        return;
    const std::vector<int> ids = SelectedItemIds();
    if (ids.empty() || !confirm())
        return;
    const int feedId = m_shownFeedId;
    {
        // The inner block ends the busy cursor after the delete and the count update, before the
        // announcement and the reload.
        const BusyCursor busy;
        const ItemStateChange change = DeleteItems(*m_parts.db, ItemSource::Feed, feedId, ids);
        if (change.counts)
            m_feedModel->SetCounts(feedId, change.counts->Unread(), change.counts->total);
    }
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->itemsDeleted(AsList(ids));
    // The list is reloaded from the database instead of dropping rows in place.
    LoadFeedItems();
}

void FeedsPageController::MoveToItem(int step) {
    // At either end of the list or without a focused row nothing moves.
    MoveFocusedRow(ItemView(), step);
}

bool FeedsPageController::MoveToNextUnread() {
    const QModelIndex focused = ItemView()->currentIndex();
    if (const std::optional<int> row =
            NextUnreadRow(m_itemModel->Rows(), focused.isValid() ? focused.row() : -1)) {
        SelectItemRow(*row);
        return true;
    }
    const QModelIndex feed = FeedView()->currentIndex();
    const std::optional<int> next =
        NextFeedRowWithUnread(m_feedModel->Rows(), feed.isValid() ? feed.row() : -1);
    if (!next)
        return false;
    // Selecting the feed row loads that feed, so the search below runs over the new feed's rows
    // from the top.
    SelectFeedRow(*next);
    // The filter may list none of the feed's unread items; the feed is shown all the same.
    if (const std::optional<int> row = NextUnreadRow(m_itemModel->Rows(), -1))
        SelectItemRow(*row);
    return true;
}

bool FeedsPageController::PlayFocusedItemMedia() {
    const QModelIndex focused = ItemView()->currentIndex();
    if (!focused.isValid())
        return false;
    const int row = focused.row();
    // Takes the first enclosure `IsPlayableMedia` accepts, in the order `ItemEnclosures` returns
    // them, and moves it into the request together with the row's title.
    for (EnclosureFields& file : ItemEnclosures(*m_parts.db, m_itemModel->Rows().ItemId(row))) {
        if (IsPlayableMedia(file)) {
            Q_EMIT mediaPlayRequested(
                PageMediaFile{std::move(file), m_itemModel->Rows().Title(row)});
            return true;
        }
    }
    return false;
}

bool FeedsPageController::eventFilter(QObject* watched, QEvent* event) {
    EmbeddedBrowser* browser = m_parts.itemBrowser;
    // Only key presses while the item browser has a page are looked at; everything else goes on
    // unchanged.
    if (event->type() != QEvent::KeyPress || browser == nullptr || !browser->HasPage())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only a bare Space on the item browser itself or on a widget inside it counts.
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || widget == nullptr ||
        (widget != browser && !browser->isAncestorOf(widget)))
        return QObject::eventFilter(watched, event);
    const QWebEnginePage* page = browser->page();
    // At the end when the visible bottom reaches the content height within one pixel, e.g. scroll
    // 1400 + height 600 = 2000 ≥ 2000 − 1.
    const bool atEnd =
        page->scrollPosition().y() + browser->height() >= page->contentsSize().height() - 1;
    if (!atEnd)
        return QObject::eventFilter(watched, event);
    // The key is consumed so the page does not also handle it, even when no unread item is found.
    Guarded([this] { (void)MoveToNextUnread(); });
    return true;
}
