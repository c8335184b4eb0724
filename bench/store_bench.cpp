// Store figures: how long materialising a large query takes, and what a commit per item costs
// under the rollback journal and under WAL. Usage: store_bench [ROWS] [FOLDER]
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/bench_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so changes to the system's wall clock during a run cannot shift the
// measured seconds.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The eight placeholders are bound in order by InsertItem; item_color and read are fixed at 0 for
// every row.
const char* const kInsertItem =
    "INSERT INTO items (feed_id, timestamp, title, link, description, author, category, guid, "
    "item_color, read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)";

// Every row goes to feed 1 with the same timestamp; only the title, link, description and guid
// carry `n`, so each row's guid is distinct.
void InsertItem(TSQLiteDatabase& db, int n) {
    const std::string number = std::to_string(n);
    db.Execute(kInsertItem,
               {1, "2026-12-12 10:00:00", "Item title number " + number,
                "https://example.org/news/" + number,
                "A description of a few sentences, as feeds usually carry, for item " + number +
                    ". It runs to a couple of hundred bytes so the row size is realistic for a "
                    "news item stored by the reader.",
                "Reporter", "World", "urn:item:" + number});
}

/// Inserts `rows` items, each in its own transaction or all in one; returns seconds.
double TimeInserts(const std::string& path, const char* journal, int rows, bool oneTransaction) {
    // Each timing starts from a new file, so rows from the previous combination do not add to this
    // one.
    QFile::remove(QString::fromStdString(path));
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    (void)db.Query(std::string("PRAGMA journal_mode=") + journal);
    const auto start = Clock::now();
    // One guard for all rows pays a single commit; the loop below makes a guard per row, so `rows`
    // commits, which is the cost being compared.
    if (oneTransaction) {
        TransactionGuard transaction(db);
        for (int i = 0; i < rows; ++i)
            InsertItem(db, i);
        transaction.commit();
    } else {
        for (int i = 0; i < rows; ++i) {
            TransactionGuard transaction(db);
            InsertItem(db, i);
            transaction.commit();
        }
    }
    return SecondsSince(start);
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const BenchArguments arguments(
        argc, argv, QStringLiteral("Large queries and commits under each journal mode."),
        {{QStringLiteral("ROWS"), QStringLiteral("Rows inserted (default 100000).")},
         {QStringLiteral("FOLDER"),
          QStringLiteral("Where the database is written (default: a temporary folder).")}});
    const int rows = arguments.Number(0, 100000, 1);
    QTemporaryDir temporary;
    const QString folder = arguments.Text(1, temporary.path());
    const std::string path = QDir(folder).filePath("bench.rdb").toStdString();

    std::printf("rows: %d, file: %s\n\n", rows, path.c_str());
    std::printf("%-10s %-22s %10s %12s\n", "journal", "inserts", "seconds", "rows/s");
    // The first measurement (DELETE, one transaction) is the baseline. For example, 0.5 s there
    // and 10 s for a later line prints x20.0.
    double baseline = 0;
    // The last combination, WAL with a commit per row, leaves the file the query below reads.
    for (const char* journal : {"DELETE", "WAL"}) {
        for (const bool oneTransaction : {true, false}) {
            const double seconds = TimeInserts(path, journal, rows, oneTransaction);
            if (baseline == 0)
                baseline = seconds;
            std::printf("%-10s %-22s %10.3f %12.0f  (x%.1f of the first line)\n", journal,
                        oneTransaction ? "one transaction" : "one transaction each", seconds,
                        rows / seconds, seconds / baseline);
        }
    }

    TSQLiteDatabase db(path);
    const auto start = Clock::now();
    // The whole result is held in the table before the clock stops, so the time covers reading
    // every row into memory.
    const TSQLiteTable table =
        db.Query("SELECT item_id, feed_id, timestamp, title, link, description, read FROM items");
    const double seconds = SecondsSince(start);
    std::printf("\nQuery of %d rows materialised in %.3f s (%.0f rows/s)\n", table.RowCount(),
                seconds, table.RowCount() / seconds);
    return 0;
}
