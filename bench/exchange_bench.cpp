// Exchange figures: importing a 10,000-outline OPML file, exporting 10,000 feeds to OPML and a
// 100,000-item feed to RSS (and reading that file back), each against the same rows written
// to the database in one transaction in the same run. Usage: exchange_bench [FOLDER]
#include "exchange/opml_export.h"
#include "exchange/opml_import.h"
#include "exchange/opml_reader.h"
#include "exchange/rss_export.h"
#include "exchange/rss_import.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "subscriptions/feed_operations.h"
#include "support/bench_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// kFeeds matches the OPML file written below: 100 folders of 100 outlines.
constexpr int kFeeds = 10000;
constexpr int kItems = 100000;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Removes the old file first, so every measurement writes into a new database. The DELETE then
// clears any feeds PrepareDatabase left.
std::unique_ptr<TSQLiteDatabase> FreshDatabase(const QString& path) {
    QFile::remove(path);
    auto db = std::make_unique<TSQLiteDatabase>(path.toStdString());
    PrepareDatabase(*db);
    db->Execute("DELETE FROM feeds");
    return db;
}

std::string Number(int i) {
    return std::to_string(i);
}

/// The 10,000 subscriptions, as the new-feed operation writes them, in one transaction.
double WriteFeedsInOneTransaction(TSQLiteDatabase& db) {
    // The baseline times only the inserts and the commit, with no file reading or parsing.
    const auto start = Clock::now();
    TransactionGuard transaction(db);
    for (int i = 0; i < kFeeds; ++i) {
        NewFeed feed;
        feed.groupId = 0;
        // These URLs and titles are the ones WriteOpmlFile puts in its outlines, so the import and
        // the baseline write the same feeds.
        feed.xmlUrl = "https://site" + Number(i) + ".example.org/feed.xml";
        feed.title = "Feed number " + Number(i);
        (void)AddFeed(db, feed);
    }
    transaction.commit();
    return SecondsSince(start);
}

// The file is written untimed. Folder f holds feeds f×100 to f×100+99; for example, folder 3 holds
// feeds 300 to 399.
void WriteOpmlFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"><head><title>"
               "Ten thousand</title></head><body>\n");
    for (int folder = 0; folder < 100; ++folder) {
        file.write(("<outline text=\"Folder " + Number(folder) + "\">\n").c_str());
        for (int i = folder * 100; i < folder * 100 + 100; ++i)
            file.write(("  <outline text=\"Feed number " + Number(i) +
                        "\" type=\"rss\" xmlUrl=\"https://site" + Number(i) +
                        ".example.org/feed.xml\" htmlUrl=\"https://site" + Number(i) +
                        ".example.org/\"/>\n")
                           .c_str());
        file.write("</outline>\n");
    }
    file.write("</body></opml>\n");
}

// Nine placeholders, bound in column order. item_color and read are fixed at 0.
const char* const kInsertItem =
    "INSERT INTO items (feed_id, timestamp, title, link, description, author, comments, "
    "source_text, source_url, item_color, read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)";

// Times 100,000 rows inserted through the plain statement in one transaction. This is the baseline
// for the RSS export and for the read-back.
double WriteItemsInOneTransaction(TSQLiteDatabase& db, int feedId) {
    const auto start = Clock::now();
    TransactionGuard transaction(db);
    for (int i = 0; i < kItems; ++i) {
        const std::string number = Number(i);
        const std::string seconds = Number(10 + i % 50);
        // The timestamp varies with i. For i = 14, i % 12 is 2, giving month "03"; the day is "1"
        // followed by 4, giving 14; and the seconds are 10 + 14 = 24, giving 10:00:24. Months past
        // 9 get no padding zero.
        db.Execute(kInsertItem,
                   {feedId,
                    "2026-" + std::string(i % 12 < 9 ? "0" : "") + Number(i % 12 + 1) + "-1" +
                        Number(i % 10) + " 10:00:" + seconds,
                    "Item title number " + number, "https://example.org/news/" + number,
                    "<p>A description of a few sentences, as feeds usually carry, for item " +
                        number +
                        ". It runs to a couple of hundred bytes &amp; has markup so the "
                        "row size is realistic for a news item.</p>",
                    "Reporter", "https://example.org/news/" + number + "#comments", "", ""});
    }
    transaction.commit();
    return SecondsSince(start);
}

// Prints each figure with its ratio to the baseline: 1.5 s against 0.5 s prints x3.00.
void Line(const char* what, double seconds, double baseline) {
    std::printf("%-44s %8.3f s   x%.2f of the baseline\n", what, seconds, seconds / baseline);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const BenchArguments arguments(
        argc, argv,
        QStringLiteral("OPML import and export, and RSS export, against plain inserts."),
        {{QStringLiteral("FOLDER"),
          QStringLiteral("Where the files are written (default: a temporary folder).")}});
    QTemporaryDir temporary;
    // Without a FOLDER argument, the files go into the temporary folder.
    const QDir folder(arguments.Text(0, temporary.path()));
    std::printf("folder: %s\n\n", qPrintable(folder.path()));

    // 1. OPML import of 10,000 outlines in 100 folders.
    const QString opml = folder.filePath("ten-thousand.opml");
    WriteOpmlFile(opml);
    // The baseline database lives in its own block and is gone before the import starts.
    double feedBaseline = 0;
    {
        auto db = FreshDatabase(folder.filePath("baseline.rdb"));
        feedBaseline = WriteFeedsInOneTransaction(*db);
    }
    double importSeconds = 0;
    int added = 0;
    {
        auto db = FreshDatabase(folder.filePath("import.rdb"));
        // The import time covers reading the file as well as writing the outlines.
        const auto start = Clock::now();
        const OpmlReadResult read = ReadOpmlFile(opml);
        // A file that cannot be read ends the run with its error and exit code 1.
        if (!read.document) {
            std::fprintf(stderr, "%s\n", qPrintable(read.error));
            return 1;
        }
        added = ImportOpmlOutlines(*db, read.document->outlines, {0, true}).added;
        importSeconds = SecondsSince(start);

        // 2. OPML export of the 10,000 feeds just imported.
        const QString out = folder.filePath("export.opml");
        const auto exportStart = Clock::now();
        // Exports the feeds the import just wrote, from the same database.
        const ExportResult exported = ExportOpml(*db, out);
        const double exportSeconds = SecondsSince(exportStart);
        std::printf("baseline: %d feeds written in one transaction  %8.3f s\n", kFeeds,
                    feedBaseline);
        Line(("OPML import, file of " + Number(kFeeds) + " outlines (" + Number(added) + " added)")
                 .c_str(),
             importSeconds, feedBaseline);
        Line(("OPML export, " + Number(exported.written) + " feeds (" +
              Number(static_cast<int>(QFileInfo(out).size() / 1024)) + " KiB)")
                 .c_str(),
             exportSeconds, feedBaseline);
    }

    // 3. RSS export of a 100,000-item feed, and the file read back into another feed.
    {
        auto db = FreshDatabase(folder.filePath("items.rdb"));
        NewFeed source;
        source.xmlUrl = "https://example.org/big.xml";
        // Dereferences the new feed's id without a check.
        const int feedId = *AddFeed(*db, source);
        // The baseline rows are the ones the export then reads.
        const double itemBaseline = WriteItemsInOneTransaction(*db, feedId);
        const QString out = folder.filePath("big.xml");
        const auto start = Clock::now();
        const ExportResult exported = ExportFeedToRss(*db, feedId, {}, out);
        const double exportSeconds = SecondsSince(start);

        // A second feed receives the read-back items, so they land beside the exported ones in the
        // same database.
        NewFeed copy;
        copy.xmlUrl = "https://example.org/copy.xml";
        const int copyId = *AddFeed(*db, copy);
        const auto importStart = Clock::now();
        const RssImportResult imported = ImportRssFile(*db, copyId, out);
        const double importItemsSeconds = SecondsSince(importStart);

        std::printf("\nbaseline: %d items written in one transaction  %8.3f s\n", kItems,
                    itemBaseline);
        Line(("RSS export, " + Number(exported.written) + " items (" +
              Number(static_cast<int>(QFileInfo(out).size() / (1024 * 1024))) + " MiB)")
                 .c_str(),
             exportSeconds, itemBaseline);
        // Reports how many items the read-back stored, which can be compared with the number
        // exported.
        Line(("RSS import of that file, " + Number(imported.stored) + " items").c_str(),
             importItemsSeconds, itemBaseline);
    }
    return 0;
}
