// The search index from the command line: building it (with init or on its own), removing it
// and saying how much room it takes.
#include "cli/cli_context.h"
#include "store/item_search_index.h"
#include "store/sqlite_database.h"

#include <QElapsedTimer>

namespace {

/// Builds what is missing of the index, telling stderr how far it has come about once a
/// second. Returns false when this SQLite cannot keep one.
bool BuildWithProgress(TSQLiteDatabase& db) {
    if (!SearchIndexSupported()) {
        Err() << "nimbrel-cli: this SQLite has no FTS5 trigram tokenizer; searches read every "
                 "item\n";
        return false;
    }
    QElapsedTimer sinceLine;
    sinceLine.start();
    BuildSearchIndex(db, [&sinceLine](int indexed, int total) {
        if (indexed == total || sinceLine.elapsed() >= 1000) {
            Err() << "search index: " << indexed << " of " << total << " items\n" << Qt::flush;
            sinceLine.restart();
        }
        return true;
    });
    return true;
}

} // namespace

void IndexNewItemsBeforeExit(TSQLiteDatabase& db) noexcept {
    try {
        (void)IndexNewSearchItems(db);
    } catch (const std::exception&) {
        // Searches test the items the index does not hold yet.
    }
}

int BuildSearchIndexForInit(TSQLiteDatabase& db) {
    return BuildWithProgress(db) ? 0 : kExitFailure;
}

int RunSearchIndex(const CommandLine& line) {
    bool drop = false;
    for (const QString& argument : line.arguments) {
        if (argument == u"--drop")
            drop = true;
        else
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};
    }
    const auto db = OpenPrepared(line.databasePath);
    if (drop) {
        DropSearchIndex(*db);
        Out() << "none\t0\n";
        return 0;
    }
    if (!BuildWithProgress(*db))
        return kExitFailure;
    Out() << "complete\t" << SearchIndexBytes(*db) << '\n';
    return 0;
}
