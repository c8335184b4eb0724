/*
 * Compares the two ways RunSearch finds items: a full scan testing every item against the pattern,
 * and an FTS5 trigram index whose query narrows the items tested to candidates. For every case the
 * index must return the scan's hits in the same order after a build, after new items land above
 * the indexed mark, after a reopen, during a half-done build and after updates and deletes,
 * testing fewer items whenever the case is marked indexed. TrigramQueryFor's query strings, its
 * choice of rarest trigrams and the folding of ASCII lookalikes are checked too.
 */
#include "organise/search.h"
#include "organise/search_index.h"
#include "organise/search_literals.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

/// A corpus that tries the index where it differs from the pattern engine: letter case in and
/// out of ASCII (Cyrillic, German sharp s, Turkish dotted and dotless i, long s, Kelvin sign),
/// texts shorter than a trigram, markup, a NUL inside a text, bytes that are not UTF-8, and
/// texts spread over title, description and author.
const std::vector<std::vector<std::string>> kCorpus = {
    // title, description, author
    {"Election night results", "<p>The election was close.</p>", "Reporter 1"},
    {"ELECTION RESULTS", "", "REPORTER 2"},
    {"élection présidentielle", "Résultats de l'élection", "Rédaction"},
    {"Выборы в Москве", "<p>Итоги ВЫБОРОВ</p>", "Иван Петров"},
    {"ВЫБОРЫ", "выборы", ""},
    {"Straße und STRASSE", "Maß halten", "Groß"},
    {"İstanbul haberleri", "ISTANBUL", "istanbul"},
    {"ıstanbul", "Istanbul", "İSTANBUL"},
    {"\xC5\xBFtreet news",
     "Kelvin \xE2\x84\xAA"
     "elvin",
     "pa\xC5\xBF"
     "s"},
    {"A", "ab", "x"},
    {"foo.bar baz", "foo(bar)", "c++ news"},
    {"zero"s + '\0' + "needle inside", "first"s + '\0' + "second needle", "n"},
    {"broken \xff\xfe election", "\xc3\x28 invalid", "me"},
    {"Linux kernel release", "<a href=\"https://kernel.org\">kernel.org</a> release notes",
     "Linus"},
    {"Weather: storm expected", "Storm STORM storm", "Met Office"},
    {"tab\there and line\nbreak", "multi\nline\ndescription", "Anne-Marie"},
    {"Emoji \xF0\x9F\x98\x80 news", "smile \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
     "bot"},
    {"aaa bbb ccc", "abcabc", "aaaa"},
    {"Open source software", "open SOURCE", "Source Open"},
    {"ZÜRICH flights", "Zürich", "zürich"},
};

// indexed false means the case must fall back to the scan and test every item; true means the
// index must test fewer.
struct Case {
    const char* name;
    const char* text;
    bool regexp = false;
    bool ignoreCase = false;
    bool greedy = false;
    /// Title, description, author.
    const char* scope = "tda";
    /// Whether the index must serve it (otherwise the scan must).
    bool indexed = true;
};

// Fields go in order: name, text, regexp, ignoreCase, greedy, scope, indexed.
const Case kCases[] = {
    {"keyword", "election"},
    {"keyword, upper case", "ELECTION"},
    {"keyword with blanks", "election results"},
    {"keyword, Cyrillic (scan: case outside ASCII)", "выборы", false, false, false, "tda", false},
    {"keyword, Cyrillic upper", "ВЫБОРОВ", false, false, false, "tda", false},
    {"keyword, ASCII beside non-ASCII", "élection", false, false, false, "tda", true},
    {"keyword, sharp s", "straße"},
    {"keyword, dotted I", "İstanbul", false, false, false, "tda", true},
    {"keyword, istanbul", "istanbul"},
    {"keyword, long s", "street"},
    {"keyword, Kelvin", "kelvin"},
    {"keyword after a NUL", "needle"},
    {"keyword, too short", "ab", false, false, false, "tda", false},
    {"keyword, one letter", "A", false, false, false, "tda", false},
    {"keyword, dot is any character", "foo.bar"},
    {"keyword, brackets", "foo(bar)"},
    {"keyword, plus signs", "c++ news", false, false, false, "tda", true},
    {"keyword, tab", "tab\there"},
    {"keyword, emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", false, false, false, "tda", false},
    {"keyword, title only", "storm", false, false, false, "t"},
    {"keyword, description only", "storm", false, false, false, "d"},
    {"keyword, author only", "source", false, false, false, "a"},
    {"keyword, title and author", "open", false, false, false, "ta"},
    {"regexp, case-sensitive", "Election", true},
    {"regexp, case-sensitive Cyrillic", "ВЫБОР", true},
    {"regexp, case-sensitive sharp s", "Straße", true},
    {"regexp, case-sensitive dotted I", "İstanbul", true},
    {"regexp, ignore case", "election", true, true},
    {"regexp, ignore case Cyrillic", "выборы", true, true, false, "tda", false},
    {"regexp, ignore case long s", "STREET", true, true},
    {"regexp, greedy", "stor.*storm", true, false, true},
    {"regexp, lazy", "stor.*?storm", true},
    {"regexp, alternation", "kernel|ВЫБОРЫ", true},
    {"regexp, alternation ignoring case", "KERNEL|results", true, true},
    {"regexp, alternation with short branch", "kernel|ab", true, false, false, "tda", false},
    {"regexp, character class", "[Ee]lection", true},
    {"regexp, class inside literal", "elec[a-z]ion", true},
    {"regexp, optional letter", "electionx?", true},
    {"regexp, optional group", "(night )?results", true},
    {"regexp, repeated letter", "sto+rm", true},
    {"regexp, counted repeat", "a{3} bbb", true},
    {"regexp, anchors", "^Election", true},
    {"regexp, word boundary", "\\bstorm\\b", true},
    {"regexp, escaped dot", "kernel\\.org", true},
    {"regexp, digits", "Reporter \\d", true},
    {"regexp, non-capturing group", "(?:foo|bar)\\.bar", true},
    {"regexp, named group", "(?<w>needle) inside", true},
    {"regexp, look-ahead", "(?=.*storm)Weather", true},
    {"regexp, inline option (scan)", "(?i)election", true, false, false, "tda", false},
    {"regexp, quoted (scan)", "\\Qfoo.bar\\E", true, false, false, "tda", false},
    {"regexp, back reference (scan)", "(abc)\\1", true, false, false, "tda", false},
    {"regexp, newline", "line\nbreak", true},
    {"regexp, dot across lines", "multi.line", true},
    {"regexp, nothing literal", "\\w+\\s\\w+", true, false, false, "tda", false},
    {"regexp, invalid", "f(x", true, false, false, "tda", false},
};

class SearchIndexExactness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SearchIndexSupported()) << "this SQLite has no FTS5 trigram tokenizer";
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("s.rdb").toStdString());
        PrepareDatabase(*m_db);
    }

    // Each copy inserts the whole corpus over feeds 1 to 3, shifting the spread by one per copy,
    // so across three copies each text lands in each feed.
    void AddCorpus(int copies) {
        for (int copy = 0; copy < copies; ++copy) {
            int n = 0;
            for (const auto& texts : kCorpus)
                m_db->Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                              "item_color, read) VALUES (?, '2026-02-02 10:00:00', ?, ?, ?, 0, 0)",
                              {1 + (n++ + copy) % 3, texts[0], texts[1], texts[2]});
        }
    }

    // Each letter of the scope string turns one field on: t title, d description, a author.
    static SearchRequest Request(const Case& c, std::unordered_set<int> feeds) {
        SearchRequest request;
        request.text = QString::fromUtf8(c.text);
        request.regexp = c.regexp;
        request.ignoreCase = c.ignoreCase;
        request.greedy = c.greedy;
        const std::string scope = c.scope;
        request.scopeTitle = scope.find('t') != std::string::npos;
        request.scopeDescription = scope.find('d') != std::string::npos;
        request.scopeAuthor = scope.find('a') != std::string::npos;
        request.feeds = std::move(feeds);
        return request;
    }

    struct Run {
        std::vector<SearchHit> hits;
        int tested = 0;
    };

    // The first callback collects hits; the second is called per item tested, counted, and answers
    // true each time.
    Run Search(SearchRequest request, bool useIndex, int threads = 1) {
        request.useIndex = useIndex;
        request.threads = threads;
        Run run;
        RunSearch(*m_db, request,
                  {[&run](SearchHit&& hit) { run.hits.push_back(std::move(hit)); },
                   [&run](int) {
                       ++run.tested;
                       return true;
                   }});
        return run;
    }

    /// Every case, over all feeds and over two of three, compared hit for hit with the scan;
    /// the index's candidates tested on one thread and on two.
    void ExpectSameAsScan(const char* state) {
        for (const Case& c : kCases) {
            // All three feeds, then feed 2 left out, so the feed filter is tried on both paths.
            for (const auto& feeds : {std::unordered_set<int>{1, 2, 3}, {1, 3}}) {
                const SearchRequest request = Request(c, feeds);
                const Run scan = Search(request, false);
                for (const int threads : {1, 2}) {
                    const Run indexed = Search(request, true, threads);
                    // Vectors compare element by element, so order matters as well as content.
                    EXPECT_EQ(indexed.hits, scan.hits)
                        << state << ": " << c.name << ", threads " << threads;
                    // The index tests only its candidates; the scan every item.
                    if (c.indexed)
                        EXPECT_LT(indexed.tested, scan.tested) << state << ": " << c.name;
                    else
                        EXPECT_EQ(indexed.tested, scan.tested) << state << ": " << c.name;
                }
            }
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(SearchIndexExactness, SameHitsAsTheScanBuiltStoredChangedAndDeleted) {
    // Some items before the index (built), some after (stored above its high mark, then
    // indexed by the step that follows a store).
    AddCorpus(2);
    // Built in batches of 7 over the first two corpus copies; true means the build finished.
    ASSERT_TRUE(BuildSearchIndex(*m_db, {}, 7));
    // These land above the index's mark and are not indexed yet.
    AddCorpus(2);
    ExpectSameAsScan("new items not indexed yet");
    // A program ending between the store and the indexing: the new items are still tested.
    m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("s.rdb").toStdString());
    ExpectSameAsScan("reopened before the new items were indexed");
    int batches = 0;
    // The callback answers true once, then false, so indexing stops part way and reports false.
    EXPECT_FALSE(IndexNewSearchItems(
        *m_db, [&batches] { return ++batches < 2; }, 7));
    ExpectSameAsScan("new items half indexed");
    EXPECT_TRUE(IndexNewSearchItems(*m_db, {}, 7));
    // Once finished, the indexed mark reaches the highest stored item id.
    EXPECT_EQ(ReadSearchIndexState(*m_db).indexedUpTo, HighestItemId(*m_db));
    ExpectSameAsScan("built and stored");
    // Every case finds something somewhere, so equal hits are not just two empty lists.
    m_db->Execute("UPDATE items SET title = 'storm ' || title, description = upper(description) "
                  "WHERE item_id % 3 = 0");
    m_db->Execute("UPDATE items SET read = 1 WHERE item_id % 2 = 0");
    m_db->Execute("DELETE FROM items WHERE item_id % 5 = 0");
    ExpectSameAsScan("changed and deleted");
    // FTS5's integrity-check command makes SQLite fail this statement if the index no longer
    // agrees with the items.
    m_db->Execute("INSERT INTO items_search (items_search) VALUES ('integrity-check')");
}

TEST_F(SearchIndexExactness, HalfBuiltIndexScansBelowItsMark) {
    AddCorpus(4);
    int batches = 0;
    // The callback answers true twice and false the third time, leaving the build unfinished.
    EXPECT_FALSE(BuildSearchIndex(
        *m_db, [&batches](int, int) { return batches++ < 2; }, 10));
    const SearchIndexState state = ReadSearchIndexState(*m_db);
    ASSERT_TRUE(state.present);
    // A positive unindexedUpTo marks items still waiting for the build, which searches must scan.
    ASSERT_GT(state.unindexedUpTo, 0);
    // Changes below the mark are left to the build; those above it go to the index.
    m_db->Execute("UPDATE items SET title = 'kernel ' || title WHERE item_id % 4 = 0");
    m_db->Execute("DELETE FROM items WHERE item_id % 7 = 0");
    AddCorpus(1);
    // Counted after the changes, so the check below compares with what is stored now.
    const int items = m_db->Query("SELECT count(*) FROM items").IntegerField(0);
    for (const Case& c : kCases) {
        const SearchRequest request = Request(c, {1, 2, 3});
        EXPECT_EQ(Search(request, true).hits, Search(request, false).hits) << c.name;
    }
    // Even half built, the index leaves some items untested for the first case.
    EXPECT_LT(Search(Request(kCases[0], {1, 2, 3}), true).tested, items);
    EXPECT_TRUE(BuildSearchIndex(*m_db, {}, 10));
    // A second build with no callback finishes it.
    EXPECT_TRUE(ReadSearchIndexState(*m_db).Complete());
    ExpectSameAsScan("built in two goes");
}

TEST(SearchLiterals, QueriesTheIndexWithWhatEveryMatchContains) {
    // Builds a pattern as a search would and renders its index query, or "(scan)" when none can be
    // made.
    const auto query = [](const char* text, bool regexp, bool ignoreCase = false,
                          TrigramFolding folding = {}) {
        SearchRequest request;
        request.text = QString::fromUtf8(text);
        request.regexp = regexp;
        request.ignoreCase = ignoreCase;
        const auto found = TrigramQueryFor(BuildSearchPattern(request), folding);
        return found ? found->toStdString() : "(scan)"s;
    };
    // A keyword gives each overlapping trigram, joined by AND.
    EXPECT_EQ(query("news", false), R"("new" AND "ews")");
    // The blank between words is in no trigram, since text between words is free.
    EXPECT_EQ(query("big news", false), R"("big" AND "new" AND "ews")");
    // A double quote inside an FTS5 string is written twice.
    EXPECT_EQ(query("a\"b\"c", true), R"("a""b" AND """b""" AND "b""c")");
    // Alternatives become an OR of groups; the optional x of linux leaves only lin and inu.
    EXPECT_EQ(query("kernel\\.org|linux?", true), R"((("ker" AND "ern" AND "rne" AND "nel" AND )"
                                                  R"("el." AND "l.o" AND ".or" AND "org") OR )"
                                                  R"(("lin" AND "inu")))");
    // b+ splits the text, leaving no literal run of three characters.
    EXPECT_EQ(query("ab+cd", true), "(scan)");
    EXPECT_EQ(query("abc+d", true), R"("abc")");
    EXPECT_EQ(query("abc{2}d", true), R"("abc")");
    // A count that may be zero leaves no required text.
    EXPECT_EQ(query("abc{,2}d", true), "(scan)");
    EXPECT_EQ(query("x{abc}", true), "(scan)");
    EXPECT_EQ(query("(?i)abc", true), "(scan)");
    EXPECT_EQ(query("(?:abc)?def", true), R"("def")");
    EXPECT_EQ(query("(?!abc)def", true), R"("def")");
    EXPECT_EQ(query("[abc]def", true), R"("def")");
    EXPECT_EQ(query("[]abc]def", true), R"("def")");
    EXPECT_EQ(query("[[:alpha:]]def", true), R"("def")");
    EXPECT_EQ(query("\\x41bc", true), "(scan)");
    EXPECT_EQ(query("Москва", true), R"("Мос" AND "оск" AND "скв" AND "ква")");
    // The keyword ignores case outside ASCII, so it cannot use the index.
    EXPECT_EQ(query("Москва", false), "(scan)");
    // Only the ASCII word is asked for; the Cyrillic one is left to the pattern test on each
    // candidate.
    EXPECT_EQ(query("Москва news", false), R"("new" AND "ews")");
    EXPECT_EQ(query("class", true, true), R"("cla" AND "las" AND "ass")");
    // With the first folding field false, an ignore-case pattern holding s or k scans, while the
    // same pattern matching case uses trigrams.
    EXPECT_EQ(query("kiss", true, true, {false}), "(scan)");
    EXPECT_EQ(query("kiss", true, false, {false}), R"("kis" AND "iss")");

    // Given how common each trigram is, a sequence asks for its rarest two, in its own order;
    // alternatives choose within themselves.
    const TrigramChoice rarest{
        [](const QString& trigram) {
            // Cost 1 for ion, 2 for any trigram starting with e, 9 otherwise, with at most 2
            // trigrams per sequence; trigrams arrive quoted.
            return trigram == u"\"ion\"" ? 1.0 : trigram.startsWith(u"\"e") ? 2.0 : 9.0;
        },
        2};
    const auto chosen = [&rarest](const char* text) {
        SearchRequest request;
        request.text = QString::fromUtf8(text);
        request.regexp = true;
        return TrigramQueryFor(BuildSearchPattern(request), {}, rarest).value().toStdString();
    };
    // election costs ele 2, lec 9, ect 2, cti 9, tio 9, ion 1: ion and the first of the tied ele
    // and ect, kept in text order.
    EXPECT_EQ(chosen("election"), R"("ele" AND "ion")");
    EXPECT_EQ(chosen("abc"), R"("abc")");
    // news has only two trigrams; elect picks ele and ect, both cost 2, over lec.
    EXPECT_EQ(chosen("news|elect"), R"((("new" AND "ews") OR ("ele" AND "ect")))");
    // nation gives ion and nat, the first of its cost-9 trigrams, then the alternation's own
    // choices.
    EXPECT_EQ(chosen("nation.*(news|elect)"),
              R"("nat" AND "ion" AND (("new" AND "ews") OR ("ele" AND "ect")))");
}

/// The index may look up ASCII letters ignoring case because the pattern engine takes no other
/// character for one of their cases but LONG S and KELVIN SIGN, which the index folds too.
TEST(SearchLiterals, OnlyLongSAndKelvinSignAreOtherCasesOfAsciiLetters) {
    // Each code point above ASCII, surrogates excepted, is tried as a one-letter text against a
    // case-insensitive a to z.
    const QRegularExpression letter(QStringLiteral("^[a-z]$"),
                                    QRegularExpression::CaseInsensitiveOption);
    std::vector<char32_t> found;
    for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        if (letter.match(QString::fromUcs4(&code, 1)).hasMatch())
            found.push_back(code);
    }
    EXPECT_EQ(found, (std::vector<char32_t>{0x017F, 0x212A}));
    // The index must fold those two as well, which lets ASCII letters be looked up ignoring case.
    EXPECT_TRUE(SearchIndexFoldsAsciiLookalikes());
}

} // namespace
