#include "store/item_search_index.h"

#include "store/sqlite_database.h"

#include <algorithm>
#include <string>

namespace {

// No content of its own (the texts stay in items alone), no positions (detail=none: the
// search asks for trigrams one by one and tests every candidate anyway) and no column sizes
// (nothing ranks): the smallest index that can still name the candidates.
constexpr const char* kCreateTable =
    "CREATE VIRTUAL TABLE items_search USING fts5(title, description, author, content='', "
    "tokenize='trigram', detail=none, columnsize=0)";

constexpr const char* kCreateState =
    "CREATE TABLE items_search_state (unindexed_up_to INTEGER NOT NULL)";

constexpr const char* kCreateNulItems =
    "CREATE TABLE items_search_nul (item_id INTEGER PRIMARY KEY)";

// The tokenizer stops reading a text at its first NUL, while the search tests the text after
// it too (and SQL's replace() cannot take a NUL out). Items with a NUL in a searched text are
// therefore listed apart, and every search through the index tests them as well.
#define NIMBREL_HAS_NUL(row)                                                                       \
    "(instr(" row ".title, char(0)) OR instr(" row ".description, char(0)) OR instr(" row          \
    ".author, char(0)))"
#define NIMBREL_ABOVE_MARK(row) row ".item_id > (SELECT unindexed_up_to FROM items_search_state)"
#define NIMBREL_INDEX(row)                                                                         \
    "INSERT INTO items_search (rowid, title, description, author) SELECT " row ".item_id, " row    \
    ".title, " row ".description, " row ".author WHERE " NIMBREL_ABOVE_MARK(                       \
        row) "; "                                                                                  \
             "INSERT OR IGNORE INTO items_search_nul (item_id) SELECT " row                        \
             ".item_id WHERE " NIMBREL_ABOVE_MARK(row) " AND " NIMBREL_HAS_NUL(row) "; "
// Insert and delete hand the index the very same texts, as it requires.
#define NIMBREL_UNINDEX(row)                                                                       \
    "INSERT INTO items_search (items_search, rowid, title, description, author) SELECT "           \
    "'delete', " row ".item_id, " row ".title, " row ".description, " row                          \
    ".author WHERE " NIMBREL_ABOVE_MARK(row) "; DELETE FROM items_search_nul WHERE item_id = " row \
                                             ".item_id; "

constexpr const char* kTriggers[] = {
    "CREATE TRIGGER items_search_insert AFTER INSERT ON items BEGIN " NIMBREL_INDEX("new") "END",
    "CREATE TRIGGER items_search_delete AFTER DELETE ON items BEGIN " NIMBREL_UNINDEX("old") "END",
    // Marking items read, colouring them or keeping their pages changes none of the texts and
    // must not cost an index update.
    "CREATE TRIGGER items_search_update AFTER UPDATE OF item_id, title, description, author ON "
    "items BEGIN " NIMBREL_UNINDEX("old") NIMBREL_INDEX("new") "END",
};

constexpr const char* kIndexBatch =
    "INSERT INTO items_search (rowid, title, description, author) SELECT item_id, title, "
    "description, author FROM items WHERE item_id > ? AND item_id <= ?";
constexpr const char* kListNulBatch =
    "INSERT OR IGNORE INTO items_search_nul (item_id) SELECT item_id FROM items WHERE item_id > ? "
    "AND item_id <= ? AND " NIMBREL_HAS_NUL("items");

#undef NIMBREL_HAS_NUL
#undef NIMBREL_ABOVE_MARK
#undef NIMBREL_INDEX
#undef NIMBREL_UNINDEX

constexpr const char* kTriggerNames[] = {"items_search_insert", "items_search_delete",
                                         "items_search_update"};

void DropIndexObjects(TSQLiteDatabase& db) {
    for (const char* trigger : kTriggerNames)
        db.Execute(std::string("DROP TRIGGER IF EXISTS ") + trigger);
    db.Execute("DROP TABLE IF EXISTS items_search");
    db.Execute("DROP TABLE IF EXISTS items_search_state");
    db.Execute("DROP TABLE IF EXISTS items_search_nul");
}

bool ProbeTrigramTokenizer() {
    try {
        TSQLiteDatabase probe(":memory:");
        probe.Execute("CREATE VIRTUAL TABLE probe USING fts5(t, tokenize='trigram')");
        return true;
    } catch (const ESQLiteException&) {
        return false;
    }
}

bool ProbeLookalikeFolding() {
    if (!SearchIndexSupported())
        return false;
    try {
        TSQLiteDatabase probe(":memory:");
        probe.Execute("CREATE VIRTUAL TABLE probe USING fts5(t, tokenize='trigram')");
        probe.Execute("INSERT INTO probe (t) VALUES ('\xC5\xBF\xC5\xBF\xC5\xBF "
                      "\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA')");
        return probe.Query("SELECT count(*) FROM probe WHERE probe MATCH '\"sss\" AND \"kkk\"'")
                   .IntegerField(0) == 1;
    } catch (const ESQLiteException&) {
        return false;
    }
}

} // namespace

bool SearchIndexFoldsAsciiLookalikes() {
    static const bool folds = ProbeLookalikeFolding();
    return folds;
}

bool SearchIndexSupported() {
    static const bool supported = ProbeTrigramTokenizer();
    return supported;
}

SearchIndexState ReadSearchIndexState(TSQLiteDatabase& db) {
    SearchIndexState state;
    if (!db.HasTable("items_search_state") || !db.HasTable("items_search") ||
        !db.HasTable("items_search_nul"))
        return state;
    state.present = true;
    state.unindexedUpTo =
        db.Query("SELECT unindexed_up_to FROM items_search_state").IntegerField(0);
    return state;
}

bool CreateSearchIndex(TSQLiteDatabase& db) {
    if (!SearchIndexSupported())
        return false;
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    if (ReadSearchIndexState(db).present)
        return true;
    // Leftovers of an index made by hand or half removed are replaced whole.
    DropIndexObjects(db);
    db.Execute(kCreateTable);
    db.Execute(kCreateState);
    db.Execute(kCreateNulItems);
    db.Execute("INSERT INTO items_search_state (unindexed_up_to) SELECT coalesce(max(item_id), 0) "
               "FROM items");
    for (const char* trigger : kTriggers)
        db.Execute(trigger);
    transaction.commit();
    return true;
}

bool BuildSearchIndex(TSQLiteDatabase& db, const SearchIndexProgress& progress, int batchItems) {
    if (!CreateSearchIndex(db))
        return false;
    const int total = ReadSearchIndexState(db).unindexedUpTo;
    batchItems = std::max(batchItems, 1);
    if (progress && !progress(0, total))
        return total == 0;
    for (;;) {
        TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
        // Read inside the write lock: another connection may have built meanwhile.
        const int mark = ReadSearchIndexState(db).unindexedUpTo;
        if (mark <= 0)
            return true;
        const int next = std::max(mark - batchItems, 0);
        db.Execute(kIndexBatch, {next, mark});
        db.Execute(kListNulBatch, {next, mark});
        db.Execute("UPDATE items_search_state SET unindexed_up_to=?", {next});
        transaction.commit();
        if (next == 0) {
            if (progress)
                (void)progress(total, total);
            return true;
        }
        if (progress && !progress(total - std::min(next, total), total))
            return false;
    }
}

void DropSearchIndex(TSQLiteDatabase& db, bool compact) {
    {
        TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
        DropIndexObjects(db);
        transaction.commit();
    }
    if (compact)
        db.Execute("VACUUM");
}

bool ApplySearchIndexSetting(TSQLiteDatabase& db, bool keep) noexcept {
    try {
        if (db.IsReadOnly())
            return false;
        if (keep) {
            CreateSearchIndex(db);
            return false;
        }
        if (!ReadSearchIndexState(db).present)
            return false;
        DropSearchIndex(db, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::int64_t SearchIndexBytes(TSQLiteDatabase& db) {
    if (!ReadSearchIndexState(db).present)
        return 0;
    // Read as text: the layer's integers are 32 bits wide and an index passes 2 GiB.
    const auto bytes = [&db](const char* sql) {
        return std::stoll("0" + db.Query(sql).TextField(0));
    };
    try {
        return bytes("SELECT CAST(coalesce(sum(pgsize), 0) AS TEXT) FROM dbstat WHERE name LIKE "
                     "'items\\_search%' ESCAPE '\\'");
    } catch (const ESQLiteException&) {
        // Without the page statistics, the stored blocks are most of it.
        return bytes("SELECT CAST((SELECT coalesce(sum(length(block)), 0) FROM "
                     "items_search_data) + (SELECT count(*) * 16 FROM items_search_idx) AS TEXT)");
    }
}
