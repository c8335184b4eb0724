#include "store/item_search_index.h"

#include "store/sqlite_database.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// No content of its own (the texts stay in items alone), no positions (detail=none: the
// search asks for trigrams one by one and tests every candidate anyway) and no column sizes
// (nothing ranks): the smallest index that can still name the candidates.
constexpr const char* kCreateTable =
    "CREATE VIRTUAL TABLE items_search USING fts5(title, description, author, content='', "
    "tokenize='trigram', detail=none, columnsize=0)";

constexpr const char* kCreateState =
    "CREATE TABLE items_search_state (unindexed_up_to INTEGER NOT NULL, stale_rows INTEGER NOT "
    "NULL DEFAULT 0, indexed_up_to INTEGER NOT NULL DEFAULT 0)";

/// Stale rows below this many are never worth a new build.
constexpr int kStaleRowsWorthABuild = 100000;

constexpr const char* kCreateNulItems =
    "CREATE TABLE items_search_nul (item_id INTEGER PRIMARY KEY)";

// The tokenizer stops reading a text at its first NUL, while the search tests the text after
// it too (and SQL's replace() cannot take a NUL out). Items with a NUL in a searched text are
// therefore listed apart, and every search through the index tests them as well.
#define NIMBREL_HAS_NUL(row)                                                                       \
    "(instr(" row ".title, char(0)) OR instr(" row ".description, char(0)) OR instr(" row          \
    ".author, char(0)))"
// Only items between the two marks are indexed as they are written. New items come above the
// high mark: storing them stays as cheap as without the index (tokenizing a text costs several
// times its insert), and `IndexNewSearchItems` indexes them afterwards, outside the writer's
// transaction.
#define NIMBREL_BETWEEN_MARKS(row)                                                                 \
    "EXISTS (SELECT 1 FROM items_search_state WHERE " row ".item_id > unindexed_up_to AND " row    \
    ".item_id <= indexed_up_to)"
#define NIMBREL_INDEX(row)                                                                         \
    "INSERT INTO items_search (rowid, title, description, author) SELECT " row ".item_id, " row    \
    ".title, " row ".description, " row ".author WHERE " NIMBREL_BETWEEN_MARKS(                    \
        row) "; "                                                                                  \
             "INSERT OR IGNORE INTO items_search_nul (item_id) SELECT " row                        \
             ".item_id WHERE " NIMBREL_BETWEEN_MARKS(row) " AND " NIMBREL_HAS_NUL(row) "; "
// A removed or changed item's trigrams stay in the index: taking them out would cost as much as
// putting them in (the index keeps no texts, so it must be handed the old ones to tokenize
// again), and deleting a large feed would hold the window for half a minute. Left in, they
// only name a candidate that is then not found in items, or tested and not matched; what they
// cost in room is counted, and `CreateSearchIndex` starts the index afresh once that passes
// what is live.
#define NIMBREL_UNINDEX(row)                                                                       \
    "UPDATE items_search_state SET stale_rows = stale_rows + 1 WHERE " row                         \
    ".item_id > unindexed_up_to AND " row ".item_id <= indexed_up_to; DELETE FROM "                \
    "items_search_nul WHERE item_id = " row ".item_id; "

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
#undef NIMBREL_BETWEEN_MARKS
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

bool SearchIndexState::WantsNewBuild() const {
    // Ids between the marks bound the live indexed items from above.
    return staleRows > kStaleRowsWorthABuild && staleRows > indexedUpTo - unindexedUpTo;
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
    try {
        const TSQLiteTable row = db.Query("SELECT unindexed_up_to, stale_rows, (SELECT "
                                          "coalesce(max(item_id), 0) FROM items) FROM "
                                          "items_search_state");
        state.unindexedUpTo = row.IntegerField(0);
        state.staleRows = row.IntegerField(1);
        state.highestItemId = row.IntegerField(2);
        state.present = true;
    } catch (const ESQLiteException&) {
        // A state table of another shape: not an index this program can trust.
        return state;
    }
    const TSQLiteTable columns =
        db.Query("SELECT count(*) FROM pragma_table_info('items_search_state') WHERE name = "
                 "'indexed_up_to'");
    if (columns.IntegerField(0) == 0) {
        // An index from before the high mark: its triggers index every item as it is stored.
        state.indexedUpTo = state.highestItemId;
        state.withoutHighMark = true;
    } else {
        state.indexedUpTo =
            db.Query("SELECT indexed_up_to FROM items_search_state").IntegerField(0);
    }
    return state;
}

namespace {

void CreateTriggers(TSQLiteDatabase& db) {
    for (const char* trigger : kTriggerNames)
        db.Execute(std::string("DROP TRIGGER IF EXISTS ") + trigger);
    for (const char* trigger : kTriggers)
        db.Execute(trigger);
}

} // namespace

bool CreateSearchIndex(TSQLiteDatabase& db) {
    if (!SearchIndexSupported())
        return false;
    const auto fine = [](const SearchIndexState& state) {
        return state.present && !state.WantsNewBuild() && !state.withoutHighMark;
    };
    // Most starts find the index there: no write lock is taken for that.
    if (fine(ReadSearchIndexState(db)))
        return true;
    TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
    const SearchIndexState state = ReadSearchIndexState(db);
    if (fine(state))
        return true;
    if (state.present && !state.WantsNewBuild()) {
        // Everything above its low mark is indexed already: the high mark starts at the top.
        db.Execute("ALTER TABLE items_search_state ADD COLUMN indexed_up_to INTEGER NOT NULL "
                   "DEFAULT 0");
        db.Execute("UPDATE items_search_state SET indexed_up_to = ?", {state.highestItemId});
        CreateTriggers(db);
        transaction.commit();
        return true;
    }
    // Leftovers of an index made by hand or half removed, or one mostly of removed items, are
    // replaced whole.
    DropIndexObjects(db);
    db.Execute(kCreateTable);
    db.Execute(kCreateState);
    db.Execute(kCreateNulItems);
    db.Execute("INSERT INTO items_search_state (unindexed_up_to, indexed_up_to) SELECT "
               "coalesce(max(item_id), 0), coalesce(max(item_id), 0) FROM items");
    CreateTriggers(db);
    transaction.commit();
    return true;
}

bool IndexNewSearchItems(TSQLiteDatabase& db, const std::function<bool()>& keepGoing,
                         int batchItems) {
    batchItems = std::max(batchItems, 1);
    for (;;) {
        // Asked outside the write lock first: a caught-up index, the usual case, costs no lock.
        if (const SearchIndexState state = ReadSearchIndexState(db);
            !state.present || state.withoutHighMark || state.indexedUpTo >= state.highestItemId)
            return true;
        TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
        const SearchIndexState state = ReadSearchIndexState(db);
        if (!state.present || state.withoutHighMark || state.indexedUpTo >= state.highestItemId)
            return true;
        const int mark = state.indexedUpTo;
        const int next = static_cast<int>(
            std::min<std::int64_t>(std::int64_t{mark} + batchItems, state.highestItemId));
        db.Execute(kIndexBatch, {mark, next});
        db.Execute(kListNulBatch, {mark, next});
        db.Execute("UPDATE items_search_state SET indexed_up_to=?", {next});
        transaction.commit();
        if (next < state.highestItemId && keepGoing && !keepGoing())
            return false;
    }
}

bool BuildSearchIndex(TSQLiteDatabase& db, const SearchIndexProgress& progress, int batchItems) {
    if (!CreateSearchIndex(db))
        return false;
    const SearchIndexState start = ReadSearchIndexState(db);
    const int below = start.unindexedUpTo;
    const int total = below + std::max(start.highestItemId - start.indexedUpTo, 0);
    batchItems = std::max(batchItems, 1);
    if (progress && !progress(0, total))
        return total == 0;
    // The newest items first, as the window's background step would index them.
    const auto newIndexed = [&db, &start] {
        return std::max(ReadSearchIndexState(db).indexedUpTo - start.indexedUpTo, 0);
    };
    if (!IndexNewSearchItems(
            db, [&] { return !progress || progress(std::min(newIndexed(), total), total); },
            batchItems))
        return false;
    const int newItems = total - below;
    for (;;) {
        TransactionGuard transaction(db, TransactionGuard::Kind::Immediate);
        // Read inside the write lock: another connection may have built meanwhile.
        const int mark = ReadSearchIndexState(db).unindexedUpTo;
        if (mark <= 0)
            break;
        const int next = std::max(mark - batchItems, 0);
        db.Execute(kIndexBatch, {next, mark});
        db.Execute(kListNulBatch, {next, mark});
        db.Execute("UPDATE items_search_state SET unindexed_up_to=?", {next});
        transaction.commit();
        if (next == 0)
            break;
        if (progress && !progress(newItems + below - std::min(next, below), total))
            return false;
    }
    if (progress)
        (void)progress(total, total);
    return true;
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

namespace {

/// Reads one varint of the index's own records (SQLite's format: seven bits a byte, high bit
/// set while more follow, a ninth byte whole).
bool ReadVarint(const QByteArray& bytes, qsizetype& at, std::uint64_t& value) {
    value = 0;
    for (int k = 0; k < 9; ++k) {
        if (at >= bytes.size())
            return false;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        if (k == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

/// The leaf pages of every segment, from the index's structure record (a cookie, the numbers
/// of levels and segments, a write counter, then per level its merge state and segments, each
/// with its first and last page); nothing when the record reads otherwise.
std::optional<std::uint64_t> SegmentPages(TSQLiteDatabase& db) {
    const TSQLiteTable row = db.Query("SELECT hex(block) FROM items_search_data WHERE id=10");
    if (row.RowCount() != 1)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(row.TextField(0)));
    qsizetype at = 4;
    std::uint64_t levels = 0;
    std::uint64_t segments = 0;
    std::uint64_t writes = 0;
    if (!ReadVarint(bytes, at, levels) || !ReadVarint(bytes, at, segments) ||
        !ReadVarint(bytes, at, writes))
        return std::nullopt;
    std::uint64_t pages = 0;
    std::uint64_t seen = 0;
    for (std::uint64_t level = 0; level < levels; ++level) {
        std::uint64_t merge = 0;
        std::uint64_t count = 0;
        if (!ReadVarint(bytes, at, merge) || !ReadVarint(bytes, at, count))
            return std::nullopt;
        for (std::uint64_t segment = 0; segment < count; ++segment) {
            std::uint64_t id = 0;
            std::uint64_t first = 0;
            std::uint64_t last = 0;
            if (!ReadVarint(bytes, at, id) || !ReadVarint(bytes, at, first) ||
                !ReadVarint(bytes, at, last) || last + 1 < first)
                return std::nullopt;
            pages += last + 1 - first;
            ++seen;
        }
    }
    if (at != bytes.size() || seen != segments)
        return std::nullopt;
    return pages;
}

} // namespace

std::int64_t SearchIndexBytes(TSQLiteDatabase& db) {
    if (!ReadSearchIndexState(db).present)
        return 0;
    // Each of the index's pages takes about one page of the file. Counting the file's pages
    // instead (dbstat) reads the whole index: ten seconds for a million items.
    if (const std::optional<std::uint64_t> pages = SegmentPages(db)) {
        const int pageSize = db.Query("PRAGMA page_size").IntegerField(0);
        return static_cast<std::int64_t>(*pages) * pageSize;
    }
    // Read as text: the layer's integers are 32 bits wide and an index passes 2 GiB.
    try {
        return std::stoll("0" + db.Query("SELECT CAST(coalesce(sum(pgsize), 0) AS TEXT) FROM "
                                         "dbstat WHERE name LIKE 'items\\_search%' ESCAPE '\\'")
                                    .TextField(0));
    } catch (const ESQLiteException&) {
        return 0; // a library without page statistics
    }
}
