/*
 * Implements the Search page's two list models on ListModel. Each model hands the base a list of
 * column entries whose lambdas read a row's text from the model's own storage. It also answers the
 * base's row hooks: RowTotal, RowKey, and the check or unread state. The feed model keeps one tick
 * per feed in a vector parallel to the feeds. The result model keeps hits in a deque, grows by
 * whole batches, formats dates only when asked, and reorders rows through MoveRows when sorted.
 */
#include "organise/ui/search_models.h"

#include "views/item_list_query.h"
#include "views/layout_parameters.h"
#include "views/ui/list_icons.h"

// ---- Feed list --------------------------------------------------------------------------

SearchFeedListModel::SearchFeedListModel(QObject* parent)
    : ListModel(
          {
              {nullptr, {}, ListColumn::Kind::Check, kFixedFirstColumnWidth},
              {"LNG_MainForm_SearchTabSheet_SearchFeedListTitle",
               [this](int row) {
                   return m_feeds[static_cast<std::size_t>(row)].title;
               }},
          },
          parent) {}

void SearchFeedListModel::SetFeeds(std::vector<SearchFeed> feeds) {
    ResetRows([&] {
        // m_checked must stay as long as m_feeds, since both are indexed by row. Both are set
        // inside the reset so a view never reads one without the other.
        m_feeds = std::move(feeds);
        m_checked.assign(m_feeds.size(), 1);
    });
}

std::unordered_set<int> SearchFeedListModel::CheckedFeeds() const {
    std::unordered_set<int> feeds;
    // A feed id is included if any of its rows is ticked, and duplicate ids collapse into one
    // entry.
    for (std::size_t i = 0; i < m_feeds.size(); ++i) {
        if (m_checked[i] != 0)
            feeds.insert(m_feeds[i].feedId);
    }
    return feeds;
}

QHash<int, QString> SearchFeedListModel::Titles() const {
    QHash<int, QString> titles;
    for (const SearchFeed& feed : m_feeds)
        titles.insert(feed.feedId, feed.title);
    return titles;
}

// ---- Result list ------------------------------------------------------------------------

SearchResultModel::SearchResultModel(QObject* parent)
    : ListModel(
          {
              {nullptr, [this](int row) { return QString::number(Row(row).hit.itemId); },
               ListColumn::Kind::Icon, kFixedFirstColumnWidth},
              {.text = [this](int row) { return QString::number(Row(row).hit.feedId); },
               .hidden = true},
              {"LNG_MainForm_SearchTabSheet_ResultsFeed",
               [this](int row) {
                   return Row(row).feedTitle;
               }},
              {"LNG_MainForm_SearchTabSheet_ResultsPublished",
               [this](int row) {
                   return DateText(row);
               }},
              {"LNG_MainForm_SearchTabSheet_ResultsAuthor",
               [this](int row) {
                   return Row(row).hit.author;
               }},
              {"LNG_MainForm_SearchTabSheet_ResultsTitle",
               [this](int row) {
                   return Row(row).hit.title;
               }},
          },
          parent, EnvelopeIcon(false), EnvelopeIcon(true)),
      m_now(QDateTime::currentDateTime()) {}

// Dates already made are not cleared here, so this must be called before the rows are drawn or
// sorted.
void SearchResultModel::SetDateFormat(const QDateTime& now, const QLocale& locale) {
    m_now = now;
    m_locale = locale;
}

void SearchResultModel::Clear() {
    ResetRows([this] {
        m_rows.clear();
        // Releases the deque's memory after a long search instead of only emptying it.
        m_rows.shrink_to_fit();
    });
    // Each cleared list takes a fresh moment, so the next search's dates are shown relative to its
    // start. This also replaces a moment set by SetDateFormat.
    m_now = QDateTime::currentDateTime();
}

void SearchResultModel::AppendHits(std::vector<SearchHit> hits,
                                   const QHash<int, QString>& feedTitles) {
    // An empty batch would announce rows first to first-1, a range beginInsertRows does not
    // accept.
    if (hits.empty())
        return;
    const int first = rowCount();
    // For example, with 10 rows and 3 hits, rows 10 to 12 are announced before the hits are
    // pushed.
    beginInsertRows({}, first, first + static_cast<int>(hits.size()) - 1);
    for (SearchHit& hit : hits) {
        SearchResultRow row;
        // The title is looked up before the hit is moved into the row. QHash::value gives an empty
        // title for an id not in the map.
        row.feedTitle = feedTitles.value(hit.feedId);
        row.hit = std::move(hit);
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void SearchResultModel::SetRead(int itemId, int read) {
    // Scans every row. A row already in the requested state emits nothing, and only the icon and
    // font roles are reported as changed.
    for (int row = 0; row < rowCount(); ++row) {
        SearchHit& hit = m_rows[static_cast<std::size_t>(row)].hit;
        if (hit.itemId != itemId || hit.read == read)
            continue;
        hit.read = read;
        RowsChanged(row, row, {Qt::DecorationRole, Qt::FontRole});
    }
}

const QString& SearchResultModel::DateText(int row) const {
    // Made when first drawn or sorted: a long result list comes in without the cost of
    // formatting dates nobody looks at.
    QString& date = m_rows[static_cast<std::size_t>(row)].dateText;
    // A null string marks a date not yet made. m_rows is mutable so this const method can store
    // the result.
    if (date.isNull())
        date =
            ItemDisplayDate(m_rows[static_cast<std::size_t>(row)].hit.timestamp, m_now, m_locale);
    return date;
}

void SearchResultModel::SortByColumn(int column) {
    // Sorting by date compares the shown texts, so every row's date is made before
    // SearchResultOrder reads them.
    if (column == int(SearchResultColumn::Date)) {
        for (int row = 0; row < rowCount(); ++row)
            (void)DateText(row);
    }
    // order[i] is the old index of the row that ends up at position i. For example, {2,0,1} puts
    // old row 2 first. The lambda rebuilds the deque in that order while MoveRows is given the
    // same order.
    const std::vector<int> order = SearchResultOrder(m_rows, column);
    MoveRows(order, [&] {
        std::deque<SearchResultRow> sorted;
        for (const int from : order)
            sorted.push_back(std::move(m_rows[static_cast<std::size_t>(from)]));
        m_rows = std::move(sorted);
    });
}
