// Search index figures on the search benchmarks' database of 1,000,000 items: time to the last
// hit with the trigram index, against the scan without it and against the limit of a scan
// (one "SELECT title, description, author FROM items" read in full, the compiled pattern
// matched on each row, one thread) measured in the same run; what building the index takes;
// the database's size with and without it; and what the index costs the store's own insert
// path (the step that stores a checked document's new items) and the indexing of those items that
// follows once the workers are idle.
// Usage: search_index_bench [FOLDER] [ITEMS] [STORED]   (FOLDER keeps the generated database
// and its indexed copy between runs; STORED items are inserted for the store figures.)
#include "core/text_helpers.h"
#include "organise/search.h"
#include "retrieval/feed_store.h"
#include "store/item_search_index.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"
#include "support/search_corpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Seconds(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e9;
}

double SearchSeconds(TSQLiteDatabase& db, SearchRequest request, bool useIndex, int& hits) {
    request.useIndex = useIndex;
    QElapsedTimer clock;
    clock.start();
    hits = RunSearch(db, request).hits;
    return Seconds(clock);
}

double FileMiB(const QString& path) {
    return (QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1048576.0;
}

/// A copy of the corpus with the index built, made once and kept beside it.
QString IndexedCopy(const QString& corpus) {
    const QString copy =
        QString(corpus).replace(QStringLiteral(".rdb"), QStringLiteral("_indexed.rdb"));
    if (QFileInfo::exists(copy))
        return copy;
    {
        TSQLiteDatabase db(corpus.toStdString());
        (void)db.Query("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile::remove(copy + QStringLiteral(".part"));
    if (!QFile::copy(corpus, copy + QStringLiteral(".part"))) {
        std::fprintf(stderr, "cannot copy the database to %s\n", qPrintable(copy));
        std::exit(1);
    }
    TSQLiteDatabase db((copy + QStringLiteral(".part")).toStdString());
    QElapsedTimer clock;
    clock.start();
    BuildSearchIndex(db);
    (void)db.Query("PRAGMA wal_checkpoint(TRUNCATE)");
    std::printf("built the index in %.1f s\n", Seconds(clock));
    QFile::rename(copy + QStringLiteral(".part"), copy);
    return copy;
}

/// Stores `documents` through the store's insert path into a new database, with or without
/// the index: one call per checked document, as the parse worker makes them. With the index,
/// `catchUpSeconds` receives what indexing the new items afterwards takes, in the batches the
/// program's idle step uses.
double StoreSeconds(const QString& path, const std::vector<std::vector<ItemFields>>& documents,
                    bool withIndex, double* catchUpSeconds = nullptr) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    TSQLiteDatabase db(path.toStdString());
    PrepareDatabase(db);
    if (withIndex)
        CreateSearchIndex(db);
    QElapsedTimer clock;
    clock.start();
    int feed = 0;
    for (const std::vector<ItemFields>& document : documents) {
        const int feedId = 1 + (feed++ % 15);
        ComparisonSet compared(feedId, document.size());
        InsertNewItems(db, {feedId, false, "2026-12-13 12:00:00"}, compared, document);
    }
    const double stored = Seconds(clock);
    if (withIndex && catchUpSeconds != nullptr) {
        clock.restart();
        IndexNewSearchItems(db, {}, 256);
        *catchUpSeconds = Seconds(clock);
    }
    return stored;
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Searches through the trigram index, and what it costs."),
        {{QStringLiteral("FOLDER"), QStringLiteral("Keeps the generated database and its indexed "
                                                   "copy between runs (default: a temporary "
                                                   "folder).")},
         {QStringLiteral("ITEMS"), QStringLiteral("Items generated (default 1000000).")},
         {QStringLiteral("STORED"),
          QStringLiteral("Items stored for the insert figures (default 20000).")}});
    if (!SearchIndexSupported()) {
        std::fprintf(stderr, "this SQLite has no FTS5 trigram tokenizer\n");
        return 1;
    }
    QTemporaryDir scratch;
    const QString folder = arguments.Text(0, scratch.path());
    const int items = arguments.Number(1, 1000000, 1);
    const int stored = arguments.Number(2, 20000, 100);
    const QString corpus = SearchCorpusPath(folder, items);
    const QString indexed = IndexedCopy(corpus);
    TSQLiteDatabase db(indexed.toStdString());
    {
        // An index from before the high mark gets it as the program starts.
        const bool withoutMark = ReadSearchIndexState(db).withoutHighMark;
        QElapsedTimer upgrade;
        upgrade.start();
        CreateSearchIndex(db);
        if (withoutMark)
            std::printf("gave the index its high mark in %.0f ms\n", upgrade.nsecsElapsed() / 1e6);
    }
    QElapsedTimer sizing;
    sizing.start();
    const double indexMiB = SearchIndexBytes(db) / 1048576.0;
    std::printf("the index's size read in %.0f ms (feed information asks it)\n",
                sizing.nsecsElapsed() / 1e6);
    std::printf("database: %.0f MiB without the index, %.0f MiB with it (index %.0f MiB, x%.2f)\n",
                FileMiB(corpus), FileMiB(indexed), indexMiB, FileMiB(indexed) / FileMiB(corpus));

    const std::unordered_set<int> all = AllFeedIds(db);
    const auto request = [&all](const char* text, bool regexp, bool ignoreCase = false) {
        SearchRequest r;
        r.text = QString::fromUtf8(text);
        r.regexp = regexp;
        r.ignoreCase = ignoreCase;
        r.feeds = all;
        return r;
    };
    const struct {
        const char* name;
        SearchRequest request;
    } cases[] = {
        {"keyword, rare", request("zyxquartz reactor", false)},
        {"keyword, common", request("election", false)},
        {"keyword, two words", request("fusion reactor", false)},
        {"regexp, rare", request("zyxquartz\\s+\\w+\\s+reactor", true)},
        {"regexp, common", request("^\\w+ \\w+ \\w+ election", true, true)},
        {"regexp, no literal", request("\\d{3}x\\d", true)},
    };
    int warm = 0;
    ScanFloorSeconds(db, BuildSearchPattern(cases[0].request), warm);

    std::printf("\n%-20s %7s | %8s %8s %8s | %9s %9s\n", "search", "hits", "limit s", "scan s",
                "index s", "index/lim", "index/scan");
    for (const auto& c : cases) {
        const QRegularExpression pattern = BuildSearchPattern(c.request);
        int limitHits = 0;
        int scanHits = 0;
        int indexHits = 0;
        const double limit = Best(2, [&] { return ScanFloorSeconds(db, pattern, limitHits); });
        const double scan = Best(2, [&] { return SearchSeconds(db, c.request, false, scanHits); });
        const double index = Best(3, [&] { return SearchSeconds(db, c.request, true, indexHits); });
        std::printf("%-20s %7d | %8.3f %8.3f %8.3f | %9.3f %9.3f%s\n", c.name, indexHits, limit,
                    scan, index, index / limit, index / scan,
                    limitHits == scanHits && scanHits == indexHits ? "" : "  HITS DIFFER");
    }

    // The store's figures: the same documents stored without and with the index, in turns so
    // both see the machine alike; the better of two rounds each.
    std::vector<std::vector<ItemFields>> documents;
    db.ForEachRow("SELECT title, link, description, author FROM items WHERE item_id <= ?", {stored},
                  [&documents](const TSQLiteRow& row) {
                      if (documents.empty() || documents.back().size() == 50)
                          documents.emplace_back();
                      ItemFields item;
                      item.title = row.TextView(0);
                      item.link = row.TextView(1);
                      item.description = row.TextView(2);
                      item.author = row.TextView(3);
                      documents.back().push_back(std::move(item));
                  });
    const QString storePath = folder + QStringLiteral("/store_index_bench.rdb");
    double without = 1e9;
    double with = 1e9;
    double catchUp = 1e9;
    for (int round = 0; round < 2; ++round) {
        without = std::min(without, StoreSeconds(storePath, documents, false));
        double indexing = 0;
        with = std::min(with, StoreSeconds(storePath, documents, true, &indexing));
        catchUp = std::min(catchUp, indexing);
    }
    const double withMiB = FileMiB(storePath);
    (void)StoreSeconds(storePath, documents, false);
    const double withoutMiB = FileMiB(storePath);
    QFile::remove(storePath);
    QFile::remove(storePath + QStringLiteral("-wal"));
    QFile::remove(storePath + QStringLiteral("-shm"));
    std::printf("\nstoring %d items in documents of 50 through the store's insert path:\n"
                "  without the index %.3f s (%.0f items/s, %.1f MiB), with it %.3f s (%.0f "
                "items/s, %.1f MiB): x%.2f\n",
                stored, without, stored / without, withoutMiB, with, stored / with, withMiB,
                with / without);
    std::printf("  indexing them afterwards, in transactions of 256 ids: %.3f s (%.0f items/s), "
                "x%.2f of the store without the index; store and indexing together x%.2f\n",
                catchUp, stored / catchUp, catchUp / without, (with + catchUp) / without);
    return 0;
}
