/*
 * Checks the streaming item search against a plain reference scan that reads every id from 1 to
 * the highest and runs the folder-rule matcher on it. It then checks that shared scans over their
 * own connections, candidate testing and the background search thread give the caller the same
 * keepGoing and hit calls, in the same order, as one scan on the caller's connection. Each test
 * gets a new database file in its own temporary directory, filled through the fixture's AddItem.
 * Stopping, connections that cannot open, the fields a hit carries and the ordering of result rows
 * by column are covered too.
 */
#include "core/text_helpers.h"
#include "organise/folder_rules.h"
#include "organise/parallel_scan.h"
#include "organise/search.h"
#include "organise/search_thread.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT ends SetUp right here if the temporary directory could not be made, so no
        // database is opened under an unusable path.
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(Path());
        PrepareDatabase(*m_db);
    }

    [[nodiscard]] std::string Path() const { return m_dir.filePath("s.rdb").toStdString(); }

    // Every item gets the same timestamp and item_color 0. The new row id is returned so that the
    // tests can name the hits they expect.
    int AddItem(int feedId, const std::string& title, const std::string& description = "",
                const std::string& author = "", int read = 0) {
        m_db->Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                      "item_color, read) VALUES (?, '2026-02-02 10:00:00', ?, ?, ?, 0, ?)",
                      {feedId, title, description, author, read});
        // In a new table the ids run 1, 2, 3… in insertion order, which is what lets the tests
        // write literal ids such as 4.
        return static_cast<int>(m_db->LastInsertId());
    }

    // Collects hit ids in the order RunSearch delivers them. SearchControl is braced as {onHit,
    // keepGoing}, and the keepGoing here is left empty.
    std::vector<int> HitIds(const SearchRequest& request) {
        std::vector<int> ids;
        RunSearch(*m_db, request, {[&ids](SearchHit&& hit) { ids.push_back(hit.itemId); }, {}});
        return ids;
    }

    /// The scan as first written: one query per id from 1 to the highest and one pattern built
    /// per item, the rule matcher deciding. The streaming search must give exactly this.
    std::vector<int> WrittenScan(const SearchRequest& request) {
        std::vector<int> ids;
        // Ids that were deleted or never used come back as an empty row and are skipped by the
        // AtEnd test below.
        const int highest = HighestItemId(*m_db);
        for (int id = 1; id <= highest; ++id) {
            const TSQLiteTable row = m_db->Query(
                "SELECT feed_id, timestamp, title, description, author, read FROM items "
                "WHERE item_id=?",
                {id});
            // An item whose feed is not in request.feeds is skipped, so an empty feed set can
            // never give a hit.
            if (row.AtEnd() || request.feeds.count(row.IntegerField(0)) == 0)
                continue;
            FolderRule rule;
            rule.keyword = request.text;
            rule.regexp = request.regexp;
            // The case flag is passed on only for regular expressions. Keyword matching must
            // ignore case on its own, since "OPEN SOURCE" is expected to match the keyword "open
            // source".
            rule.ignoreCase = request.regexp && request.ignoreCase;
            rule.scopeTitle = request.scopeTitle;
            rule.scopeDescription = request.scopeDescription;
            rule.scopeAuthor = request.scopeAuthor;
            // The texts go to the matcher as title, author, description, that is columns 2, 4, 3,
            // which is not the order of the SELECT.
            if (RuleMatches(rule, {DecodeUtf8(row.TextField(2)), DecodeUtf8(row.TextField(4)),
                                   DecodeUtf8(row.TextField(3))}))
                ids.push_back(id);
        }
        return ids;
    }

    // Every other field keeps the SearchRequest default, and the three scopes are on, since tests
    // switch them off by hand.
    static SearchRequest Request(const QString& text, std::unordered_set<int> feeds = {1}) {
        SearchRequest request;
        request.text = text;
        request.feeds = std::move(feeds);
        return request;
    }

    // Members are destroyed in reverse order, so m_db closes the file before m_dir deletes the
    // directory.
    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(SearchTest, EmptyDatabaseEndsAtOnce) {
    m_db->Execute("DELETE FROM items");
    bool asked = false;
    // Only keepGoing is given here. It must never be called when there is no item at all, and the
    // summary must report a highest id of 0.
    const SearchSummary summary = RunSearch(*m_db, Request("news"), {{}, [&asked](int) {
                                                                         asked = true;
                                                                         return true;
                                                                     }});
    EXPECT_EQ(summary.highestItemId, 0);
    EXPECT_EQ(summary.hits, 0);
    EXPECT_FALSE(asked);
}

TEST_F(SearchTest, MatchingTable) {
    const int openSource = AddItem(1, "Open-source software");
    const int openAndFree = AddItem(1, "Open and free source");
    const int shouted = AddItem(1, "OPEN SOURCE");
    AddItem(1, "source open");
    const int news = AddItem(1, "news today");
    const int zurich = AddItem(1, "Flights to ZÜRICH");
    const int inDescription = AddItem(1, "plain", R"(<a href="x">open it</a>)");
    const int byAuthor = AddItem(1, "plain", "", "Ann Open");

    // "^News" against "news today" matches only when case is ignored, so the expected hits of the
    // two requests differ.
    SearchRequest caseBox = Request("^News");
    caseBox.regexp = true;
    caseBox.ignoreCase = true;
    SearchRequest caseClear = caseBox;
    caseClear.ignoreCase = false;
    SearchRequest titleOnly = Request("open");
    titleOnly.scopeDescription = titleOnly.scopeAuthor = false;
    SearchRequest descriptionOnly = Request("href");
    descriptionOnly.scopeTitle = descriptionOnly.scopeAuthor = false;
    SearchRequest noScope = Request("open");
    noScope.scopeTitle = noScope.scopeDescription = noScope.scopeAuthor = false;
    // An unbalanced parenthesis is not a valid expression; such a search must end with no hits
    // rather than fail.
    SearchRequest invalid = Request("f(x");
    invalid.regexp = true;

    // In the expected lists, "open source" matches the words in order with anything between them,
    // so "source open" (id 4, the fourth item added) is missed. That same id 4 is a hit once the
    // keyword is the single word "open".
    const struct {
        const char* name;
        SearchRequest request;
        std::vector<int> hits;
    } cases[] = {
        {"keyword blanks", Request("open source"), {openSource, openAndFree, shouted}},
        {"regexp, case box clear", caseClear, {}},
        {"regexp, case box ticked", caseBox, {news}},
        {"every character of a keyword", Request("zürich"), {zurich}},
        {"title only", titleOnly, {openSource, openAndFree, shouted, 4}},
        {"markup is searched", descriptionOnly, {inDescription}},
        {"all scopes",
         Request("open"),
         {openSource, openAndFree, shouted, 4, inDescription, byAuthor}},
        {"no scope", noScope, {}},
        {"empty text", Request(""), {}},
        {"invalid expression", invalid, {}},
        {"every feed unticked", Request("open", {}), {}},
    };
    // Every case must give the same ids from the streaming search and from the reference scan.
    for (const auto& c : cases) {
        EXPECT_EQ(HitIds(c.request), c.hits) << c.name;
        EXPECT_EQ(WrittenScan(c.request), c.hits) << c.name << " (written scan)";
    }
}

TEST_F(SearchTest, SameHitsInTheSameOrderAsTheWrittenScan) {
    // Feeds interleaved, deleted items leaving gaps, a text that is not UTF-8 and one that
    // only matches in the author.
    const char* titles[] = {"Linux news",           "Kernel release", "news: Linux 7",   "Weather",
                            "Linux on the desktop", "LINUX NEWS",     "\xff\xfe broken", "Cooking"};
    // With i running from 0, item i gets id i+1 and feed 1, 2 or 3 in turn. Every fifth item gets
    // a description about linux, every seventh has the author "Linus", and the read flag
    // alternates.
    for (int i = 0; i < 60; ++i) {
        const std::string title = titles[i % 8];
        AddItem(1 + i % 3, title, i % 5 == 0 ? "<p>all about linux</p>" : "nothing",
                i % 7 == 0 ? "Linus" : "someone", i % 2);
    }
    // Deleting these ids leaves gaps, including the very last id, 60.
    m_db->Execute("DELETE FROM items WHERE item_id IN (3, 17, 18, 40, 60)");

    std::vector<SearchRequest> requests = {Request("linux news", {1, 2, 3}),
                                           Request("linux", {1, 3}), Request("Lin us", {2})};
    SearchRequest regexp = Request("^Linux|news$", {1, 2});
    regexp.regexp = true;
    requests.push_back(regexp);
    regexp.ignoreCase = true;
    requests.push_back(regexp);
    // Inline (?i) turns on case folding inside the pattern itself. With the title out of scope,
    // only the "<p>all about linux</p>" descriptions can match.
    regexp.text = "(?i)ABOUT\\s+linux<";
    regexp.scopeTitle = false;
    requests.push_back(regexp);
    for (const SearchRequest& request : requests) {
        const std::vector<int> written = WrittenScan(request);
        // Each request must find something, or the equality check below would pass on two empty
        // lists.
        EXPECT_FALSE(written.empty()) << request.text.toStdString();
        EXPECT_EQ(HitIds(request), written) << request.text.toStdString();
    }
}

/// What a scan tells its caller, in order: each id given to keepGoing, and each hit.
struct ScanEvent {
    // 0 marks a hit event. Item ids start at 1, so a keepGoing event never carries 0.
    int keepGoingId = 0;
    SearchHit hit;
    // The defaulted equality compares both fields, so a hit must carry the same stored texts in
    // both logs.
    friend bool operator==(const ScanEvent&, const ScanEvent&) = default;
};

// Logs keepGoing calls and hits together, in the order the scan makes them. keepGoing answers
// false for stopAt, and since no id is 0, a stopAt of 0 lets the scan run to the end.
std::vector<ScanEvent> Record(const std::function<SearchSummary(const SearchControl&)>& scan,
                              int stopAt, SearchSummary& summary) {
    std::vector<ScanEvent> events;
    SearchControl control;
    control.keepGoing = [&events, stopAt](int itemId) {
        events.push_back({itemId, {}});
        return itemId != stopAt;
    };
    control.onHit = [&events](SearchHit&& hit) {
        events.push_back({0, std::move(hit)});
    };
    summary = scan(control);
    return events;
}

TEST_F(SearchTest, ThreadsSharingTheScanTellTheCallerExactlyWhatOneScanDoes) {
    // Several chunks of ids, one of them emptied by deletion, gaps elsewhere; feeds
    // interleaved; case, non-ASCII, short, empty and malformed texts; long descriptions.
    const char* titles[] = {"Election night",
                            "ELECTION results",
                            "élection à Zürich",
                            "e",
                            "",
                            "Über naïve café",
                            "\xff\xfe broken",
                            "elect",
                            "Weather: storm at sea",
                            "Election\nnight 2026"};
    const char* authors[] = {"Ann", "", "Élodie", "BOB"};
    {
        // All 7000 inserts go through one transaction guard, and commit is called before it leaves
        // scope.
        TransactionGuard transaction(*m_db);
        for (int i = 0; i < 7000; ++i) {
            std::string description;
            if (i % 4 == 0)
                description = "<p>" + std::string(static_cast<std::size_t>(i % 900), 'x') +
                              " the election of " + std::to_string(i) + "</p>";
            else if (i % 4 == 1)
                description = "storm";
            AddItem(1 + i % 4, titles[i % 10], description, authors[i % 4], i % 2);
        }
        transaction.commit();
    }
    // This removes one whole range of ids and every id divisible by 97 outside it.
    m_db->Execute("DELETE FROM items WHERE item_id BETWEEN 2049 AND 4096 OR item_id % 97 = 0");
    // Clearing the top of the range means the highest id is no longer the last one inserted.
    m_db->Execute("DELETE FROM items WHERE item_id > 6990");

    std::vector<SearchRequest> requests = {Request("election", {1, 2, 3, 4}),
                                           Request("élection à", {1, 3}), Request("e", {2})};
    SearchRequest regexp = Request("^Election|storm$", {1, 2, 3, 4});
    regexp.regexp = true;
    requests.push_back(regexp);
    regexp.ignoreCase = true;
    requests.push_back(regexp);
    regexp.text = "e.*n";
    regexp.greedy = true;
    regexp.scopeTitle = false;
    requests.push_back(regexp);
    regexp.text = "\\b[A-Z]\\w{3}\\b";
    regexp.ignoreCase = false;
    regexp.scopeTitle = true;
    regexp.scopeDescription = false;
    requests.push_back(regexp);

    const int highest = HighestItemId(*m_db);
    // Every third id, removed ones too, handed out as an index's candidates would be.
    std::vector<int> candidates;
    // The list starts at 3 and takes every third id up to the highest, including deleted ids,
    // which must then produce no events at all.
    for (int id = 3; id <= highest; id += 3)
        candidates.push_back(id);
    for (SearchRequest& request : requests) {
        // With the index off, RunSearch has to scan the items rather than use an index.
        request.useIndex = false;
        std::vector<ScanEvent> whole;
        // The 0 pass runs first, and its full log is kept in `whole` for the candidate checks of
        // the later passes.
        for (const int stopAt : {0, 1500, 5000}) {
            const std::string name =
                request.text.toStdString() + " / stop at " + std::to_string(stopAt);
            // A write transaction keeps the search to the caller's own connection: the scan as
            // one query.
            SearchSummary single;
            std::vector<ScanEvent> expected;
            {
                TransactionGuard writing(*m_db, TransactionGuard::Kind::Immediate);
                expected = Record(
                    [&](const SearchControl& control) {
                        return RunSearch(*m_db, request, control);
                    },
                    stopAt, single);
            }
            // More than 100 events are required so that the comparisons are not made on a
            // near-empty log.
            ASSERT_GT(expected.size(), 100u) << name;
            // Only the unstopped pass can be held to the reference scan's full hit count.
            if (stopAt == 0)
                EXPECT_EQ(single.hits, static_cast<int>(WrittenScan(request).size())) << name;
            // With 1, 2 or 3 threads, RunParallelScan opens its own connections from the file
            // path, yet must give exactly the single scan's event list and summary.
            for (const int workers : {1, 2, 3}) {
                SearchSummary shared;
                const std::vector<ScanEvent> events = Record(
                    [&](const SearchControl& control) {
                        return RunParallelScan(Path(), request, control, highest, workers);
                    },
                    stopAt, shared);
                EXPECT_TRUE(events == expected) << name << ", " << workers << " threads";
                EXPECT_EQ(shared.hits, single.hits) << name;
                EXPECT_EQ(shared.stopped, single.stopped) << name;
                EXPECT_EQ(shared.highestItemId, single.highestItemId) << name;
            }

            // The candidates' events are the scan's for those ids, up to the stop.
            if (stopAt == 0)
                whole = expected;
            std::vector<ScanEvent> ofCandidates;
            for (const ScanEvent& event : whole) {
                // A keepGoing event is filed under the id it asked about, and a hit under its item
                // id.
                const int itemId = event.keepGoingId != 0 ? event.keepGoingId : event.hit.itemId;
                if (itemId % 3 != 0)
                    continue;
                ofCandidates.push_back(event);
                // The filtered log is cut after the stop id's keepGoing event. At 5000, which is
                // not a multiple of 3, this never happens and every candidate event is kept.
                if (stopAt != 0 && event.keepGoingId == stopAt)
                    break;
            }
            for (const int workers : {1, 2, 3}) {
                SearchSummary tested;
                const std::vector<ScanEvent> events = Record(
                    [&](const SearchControl& control) {
                        // The pattern is built once here and passed in with the candidate ids and
                        // the upper bound.
                        return TestCandidateItems(*m_db, request, BuildSearchPattern(request),
                                                  control, candidates, highest, workers);
                    },
                    stopAt, tested);
                EXPECT_TRUE(events == ofCandidates)
                    << name << ", candidates, " << workers << " threads";
                // A stop is expected only when the stop id is itself a candidate. 1500 is (1500 =
                // 3 × 500); 5000 is not, so keepGoing is never asked about it.
                EXPECT_EQ(tested.stopped, stopAt % 3 == 0 && stopAt != 0) << name;
            }
        }
    }
}

TEST_F(SearchTest, SharedScanRaisesAConnectionThatCannotOpen) {
    AddItem(1, "news");
    // The parent directory "missing" does not exist, so opening fails and the ESQLiteException
    // must reach the caller.
    EXPECT_THROW(RunParallelScan(m_dir.filePath("missing/x.rdb").toStdString(), Request("news"), {},
                                 5000, 2),
                 ESQLiteException);
}

TEST_F(SearchTest, HitCarriesTheStoredTextsAndNothingAboveTheEnd) {
    const int first = AddItem(7, "Caf\xc3\xa9 &amp; news", "", "Ren\xc3\xa9", 1);
    AddItem(7, "late news");
    std::vector<SearchHit> hits;
    // The last argument caps the scan at `first`, so the later "late news" is never looked at and
    // the highest id reported is `first`.
    const SearchSummary summary =
        RunSearch(*m_db, Request("news", {7}),
                  {[&hits](SearchHit&& hit) { hits.push_back(hit); }, {}}, first);
    EXPECT_EQ(summary.highestItemId, first);
    // A hit holds item id, feed id, timestamp, title, author and read flag. Titles come back
    // decoded from UTF-8, but with the "&amp;" entity left as stored.
    EXPECT_THAT(
        hits, ElementsAre(SearchHit{first, 7, "2026-02-02 10:00:00",
                                    QStringLiteral("Café &amp; news"), QStringLiteral("René"), 1}));
}

TEST_F(SearchTest, StopHalfwayKeepsTheHitsSoFar) {
    for (int i = 0; i < 10; ++i)
        AddItem(1, "news " + std::to_string(i));
    std::vector<int> ids;
    const SearchSummary summary = RunSearch(*m_db, Request("news"),
                                            {[&ids](SearchHit&& hit) { ids.push_back(hit.itemId); },
                                             [](int itemId) {
                                                 // This returns false for id 6, and id 6 brings no
                                                 // hit, so keepGoing is asked before an item is
                                                 // tested.
                                                 return itemId <= 5;
                                             }});
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.hits, 5);
    EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(SearchTest, ThreadFindsTheSameAndStops) {
    // Ids 1, 4, 7… are titled "news", spread over feeds 1 and 2.
    for (int i = 0; i < 2000; ++i)
        AddItem(1 + i % 2, i % 3 == 0 ? "news" : "other");
    const SearchRequest request = Request("news", {1, 2});
    const int highest = HighestItemId(*m_db);

    TSearchThread whole(QString::fromStdString(Path()), request, highest);
    whole.start();
    // The wait is capped at 60 seconds so that a thread that hangs fails the test instead of
    // blocking it.
    ASSERT_TRUE(whole.wait(60000));
    EXPECT_TRUE(whole.Failure().isEmpty()) << whole.Failure().toStdString();
    std::vector<int> ids;
    for (const SearchHit& hit : whole.TakeHits())
        ids.push_back(hit.itemId);
    EXPECT_EQ(ids, HitIds(request));
    EXPECT_EQ(whole.HitCount(), static_cast<int>(ids.size()));
    EXPECT_EQ(whole.Position(), highest);
    // TakeHits hands the hits over, so a second call returns nothing.
    EXPECT_THAT(whole.TakeHits(), IsEmpty());

    TSearchThread stopped(QString::fromStdString(Path()), request, highest);
    // The stop is asked for before the thread starts, so it ends without a hit and short of the
    // highest id.
    stopped.RequestStop();
    stopped.start();
    ASSERT_TRUE(stopped.wait(60000));
    EXPECT_EQ(stopped.HitCount(), 0);
    EXPECT_LT(stopped.Position(), highest);
}

TEST_F(SearchTest, ThreadReportsADatabaseThatCannotBeRead) {
    // A path that cannot be opened is reported through Failure(), and no exception is expected
    // here.
    TSearchThread broken(m_dir.filePath("missing/dir/x.rdb"), Request("news"), 10);
    broken.start();
    ASSERT_TRUE(broken.wait(60000));
    EXPECT_FALSE(broken.Failure().isEmpty());
    EXPECT_EQ(broken.HitCount(), 0);
}

// Only the fields the ordering reads are filled in: id, author, title, feed title and date text.
SearchResultRow Row(int id, const char* feed, const char* date, const char* author,
                    const char* title) {
    SearchResultRow row;
    row.hit.itemId = id;
    row.hit.author = QString::fromUtf8(author);
    row.hit.title = QString::fromUtf8(title);
    row.feedTitle = QString::fromUtf8(feed);
    row.dateText = QString::fromUtf8(date);
    return row;
}

// SearchResultOrder returns row indices in ascending order of the shown text, and equal texts keep
// their input order.
TEST(SearchResultOrder, AscendingStableByShownText) {
    // Day-first dates: the text of 2 February sorts before that of 31 January.
    const std::vector<SearchResultRow> rows = {
        Row(1, "b", "31.01.26 09:00", "zed", "Alpha"),
        Row(2, "a", "02.02.26 09:00", "amy", "alpha"),
        Row(3, "b", "01.02.26 09:00", "Zoe", "Beta"),
        Row(4, "a", "02.02.26 09:00", "amy", "\xc3\xa9t\xc3\xa9"),
    };
    using Column = SearchResultColumn;
    // "a" rows 1 and 3 come first, in input order, then the "b" rows 0 and 2.
    EXPECT_THAT(SearchResultOrder(rows, int(Column::FeedTitle)), ElementsAre(1, 3, 0, 2));
    // "01.02…" sorts before the two "02.02…" rows, which keep the order 1, 3, and "31.01…" comes
    // last, giving 2, 1, 3, 0.
    EXPECT_THAT(SearchResultOrder(rows, int(Column::Date)), ElementsAre(2, 1, 3, 0));
    // By code unit: capitals before small letters, accented letters last.
    EXPECT_THAT(SearchResultOrder(rows, int(Column::Author)), ElementsAre(2, 1, 3, 0));
    // Alpha, Beta, alpha, été: capitals first, then small letters, then the accented title.
    EXPECT_THAT(SearchResultOrder(rows, int(Column::Title)), ElementsAre(0, 2, 1, 3));
    // Columns with no sort text, and numbers out of range such as 6 and -1, leave the rows in
    // input order.
    for (const int unchanged : {int(Column::Icon), int(Column::FeedId), 6, -1})
        EXPECT_THAT(SearchResultOrder(rows, unchanged), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(SearchResultOrder(std::vector<SearchResultRow>{}, int(Column::Title)), IsEmpty());
}

} // namespace
