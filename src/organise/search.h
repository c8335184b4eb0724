#pragma once

#include <QRegularExpression>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

class TSQLiteDatabase;

/// What the user asks the search for: the text, its mode and engine switches, the item texts to
/// look in and the feeds whose items are searched.
struct SearchRequest {
    QString text;
    /// The text is a regular expression; otherwise a keyword whose blanks stand for anything.
    bool regexp = false;
    /// Regular-expression mode only: letter case is ignored.
    bool ignoreCase = false;
    /// Regular-expression mode only; the engine is greedy either way.
    bool greedy = false;
    bool scopeTitle = true;
    bool scopeDescription = true;
    bool scopeAuthor = true;
    /// Only items of these feeds are searched.
    std::unordered_set<int> feeds;
    /// The trigram index may narrow the items tested, when there is one and it can serve the
    /// pattern; the hits are the same either way.
    bool useIndex = true;
    /// Threads that read and test items, each on a connection of its own; 0: one per core.
    int threads = 0;
};

/// One item the search found, with what the result list shows of it. Texts are decoded from
/// UTF-8 as stored, without display cleanup.
struct SearchHit {
    int itemId = 0;
    int feedId = 0;
    /// The stored timestamp text.
    QString timestamp;
    QString title;
    QString author;
    /// The stored `read` value: 0 unread, 1 read.
    int read = 0;

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

/// The one pattern a search runs with, built as a folder rule builds its own from the same
/// text and switches: a keyword keeps every character of the text, its blanks become "(.*)",
/// it matches lazily and ignores case. Compiled once for the whole search.
[[nodiscard]] QRegularExpression BuildSearchPattern(const SearchRequest& request);

/// Whether a pattern from `BuildSearchPattern` can find anything at all: an empty text and an
/// invalid expression never match, which is not reported.
[[nodiscard]] bool SearchCanMatch(const SearchRequest& request, const QRegularExpression& pattern);

/// The highest item id stored, 0 when there are no items: the end of the scan and of its
/// progress range.
[[nodiscard]] int HighestItemId(TSQLiteDatabase& db);

/// One row of the Search page's feed list.
struct SearchFeed {
    int feedId = 0;
    /// Decoded and cleaned for display.
    QString title;

    friend bool operator==(const SearchFeed&, const SearchFeed&) = default;
};

/// The feeds the Search page offers, by stored title.
[[nodiscard]] std::vector<SearchFeed> ReadSearchFeedList(TSQLiteDatabase& db);

/// Every feed id, for a search of all feeds.
[[nodiscard]] std::unordered_set<int> AllFeedIds(TSQLiteDatabase& db);

/// How a running search reports and is stopped. Both are called on the thread that runs it.
struct SearchControl {
    /// Receives each hit as soon as it is found, in ascending item id.
    std::function<void(SearchHit&&)> onHit;
    /// Called with each item id before that item is tested (ids of deleted items are skipped);
    /// returning false ends the search there, keeping the hits found so far.
    std::function<bool(int itemId)> keepGoing;
};

/// How a search ended.
struct SearchSummary {
    /// The scan covered items 1 to this id; items stored later are not seen.
    int highestItemId = 0;
    int hits = 0;
    bool stopped = false;
};

/// Tests every item with an id up to `HighestItemId` in ascending id order (or, through the
/// trigram index, only the items that can match: `RunIndexedSearch`, same hits and order): an item
/// of a requested feed is a hit when the pattern is found in its title, description or author
/// (those requested, in that order; an engine error counts as no match). One query streams the
/// items; each text is decoded only when it is searched. On a machine of several cores the ids
/// are shared out between threads with connections of their own (`RunParallelScan`); otherwise,
/// or when `db` is not a file or has changes of its own not yet committed, the query runs on a
/// reader thread while the calling thread tests what it has read, so `db` must not be used
/// elsewhere until this returns. Either way the callbacks run on the calling thread, in item
/// order. `highestItemId`, when given, is taken as the end instead of asking the database.
/// Database failures leave as `ESQLiteException`, as do exceptions of the callbacks.
SearchSummary RunSearch(TSQLiteDatabase& db, const SearchRequest& request,
                        const SearchControl& control = {},
                        std::optional<int> highestItemId = std::nullopt);

/// One result row as the sort sees it: the hit's own fields, what the list shows of it, and
/// the row's selection state, which travels with it.
struct SearchResultRow {
    SearchHit hit;
    /// Feed title as the feed list shows it.
    QString feedTitle;
    /// The publication date as the list shows it.
    QString dateText;
    bool selected = false;
    bool focused = false;
};

/// Result columns: icon, hidden feed id, feed title, date, author, title.
enum class SearchResultColumn { Icon = 0, FeedId, FeedTitle, Date, Author, Title };
inline constexpr int kSearchResultColumnCount = 6;

/// The order a click on result column `column` gives: rows ascending by that column's shown
/// text compared by UTF-16 code unit (the date by its displayed text, not by time), equal rows
/// keeping their order. The icon and hidden columns, and any other number, keep the order.
/// Returns, for each new position, the row's old position.
[[nodiscard]] std::vector<int> SearchResultOrder(const std::vector<SearchResultRow>& rows,
                                                 int column);
[[nodiscard]] std::vector<int> SearchResultOrder(const std::deque<SearchResultRow>& rows,
                                                 int column);
