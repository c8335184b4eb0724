// The item state actions of the Feeds page: read marks, colours, deletion, next and previous.
#include "store/sqlite_database.h"
#include "views/item_events.h"
#include "views/item_state.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/item_list_actions.h"
#include "views/ui/item_list_model.h"

#include <QTreeView>

namespace {

QList<int> AsList(const std::vector<int>& ids) {
    return QList<int>(ids.begin(), ids.end());
}

} // namespace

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
        if ((m_itemModel->Rows().Read(row) == 0) == read) {
            rows.push_back(row);
            ids.push_back(m_itemModel->Rows().ItemId(row));
        }
    }
    if (rows.empty())
        return;
    const ItemStateChange change =
        SetItemsRead(*m_parts.db, ItemSource::Feed, m_shownFeedId, ids, read);
    m_itemModel->SetReadOfRows(rows, read ? 1 : 0);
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
    for (int row = 0; row < list.size(); ++row) {
        if (list.Read(row) == 0) {
            rows.push_back(row);
            ids.push_back(list.ItemId(row));
        }
    }
    if (rows.empty())
        return;
    const BusyCursor busy;
    const ItemStateChange change =
        SetItemsRead(*m_parts.db, ItemSource::Feed, m_shownFeedId, ids, true);
    m_itemModel->SetReadOfRows(rows, 1);
    if (change.counts)
        m_feedModel->SetCounts(m_shownFeedId, change.counts->Unread(), change.counts->total);
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->readChanged(AsList(ids), 1);
}

void FeedsPageController::MarkFeedRead() {
    const std::optional<int> feedId = SelectedFeedId();
    if (!feedId)
        return;
    const BusyCursor busy;
    const ItemStateChange change = MarkFeedAsRead(*m_parts.db, *feedId);
    if (*feedId == m_shownFeedId) {
        std::vector<int> rows(static_cast<size_t>(m_itemModel->rowCount()));
        for (size_t row = 0; row < rows.size(); ++row)
            rows[row] = static_cast<int>(row);
        m_itemModel->SetReadOfRows(rows, 1);
    }
    if (change.counts)
        m_feedModel->SetCounts(*feedId, change.counts->Unread(), change.counts->total);
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->feedMarkedRead(*feedId);
}

void FeedsPageController::SetSelectedItemsColor(int color) {
    const std::vector<int> rows = SelectedRows(ItemView());
    if (rows.empty())
        return;
    const BusyCursor busy;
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
        const BusyCursor busy;
        const ItemStateChange change = DeleteItems(*m_parts.db, ItemSource::Feed, feedId, ids);
        if (change.counts)
            m_feedModel->SetCounts(feedId, change.counts->Unread(), change.counts->total);
    }
    if (m_itemEvents != nullptr)
        Q_EMIT m_itemEvents->itemsDeleted(AsList(ids));
    LoadFeedItems();
}

void FeedsPageController::MoveToItem(int step) {
    MoveFocusedRow(ItemView(), step);
}
