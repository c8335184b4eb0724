/*
 * Wraps the SQLite C API for the store. TSQLiteDatabase opens a file read-write, or read-only with
 * a fallback to an immutable open, and runs each statement through a prepared statement leased
 * from a per-connection cache. Results come back either all at once in a TSQLiteTable, a row-major
 * vector of cells whose kinds are fixed by the first row, or one row at a time to a callback
 * through a TSQLiteRow. A failure throws ESQLiteException with the extended code and SQLite's
 * message, after rolling back any open transaction unless the failing statement was a BEGIN.
 * TransactionGuard pairs BEGIN with COMMIT and rolls back if COMMIT never ran, and two functions
 * turn codes into reasons a user can act on.
 */
#include "store/sqlite_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace {

// Lets a Statement unique_ptr finalize its statement when destroyed, including when the cache is
// cleared or a lease drops a duplicate.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false for different lengths, so "Begin" matches "BEGIN"
    // but "BEGI" does not. Folding is per byte, through unsigned char.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool startsWithBegin(std::string_view sql) {
    const auto first = sql.find_first_not_of(" \t\r\n");
    // A prefix test after leading whitespace. "  begin immediate" is true, and text with fewer
    // than five characters left yields a short substring that never matches.
    return first != std::string_view::npos && equalsIgnoringCase(sql.substr(first, 5), "BEGIN");
}

TSQLiteTable::FieldKind kindFromDeclaredType(const char* declared, int storageClass) {
    using Kind = TSQLiteTable::FieldKind;
    // Declared types are matched exactly and case-sensitively, so the upper-case types in
    // schema_sql map as listed, and TEXT or any other declared type becomes Text.
    if (declared != nullptr) {
        const std::string_view type(declared);
        if (type == "INTEGER")
            return Kind::Integer;
        if (type == "BOOLEAN")
            return Kind::Boolean;
        if (type == "NUMERIC" || type == "FLOAT" || type == "DOUBLE")
            return Kind::Real;
        if (type == "BLOB")
            return Kind::Blob;
        return Kind::Text;
    }
    // Expressions such as count(...) have no declared type: take what the first row holds.
    // A NULL there (max() over no rows) is read as an integer, the only way such columns are read.
    switch (storageClass) {
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Integer;
    }
}

/// A file URI for SQLite: every byte outside the unreserved set and "/" is percent-encoded,
/// so "?", "#" and "%" in a path stay part of the path.
std::string FileUri(const std::string& path, std::string_view query) {
    // Example: "/data/a b?.db" with "mode=ro" becomes "file:/data/a%20b%3F.db?mode=ro". A relative
    // path is made absolute first.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string absolute = std::filesystem::absolute(path).string();
    std::string uri = "file:";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        // The test uses the unsigned byte so high bytes stay defined, and each byte of a
        // multi-byte UTF-8 character is encoded on its own.
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

std::filesystem::path FolderOf(const std::string& path) {
    // An empty parent, which cannot normally come from an absolute path, falls back to the current
    // folder rather than an empty path.
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

bool FolderWritable(const std::string& path) {
    // access tests the real user's permission, not the effective one.
    return ::access(FolderOf(path).c_str(), W_OK) == 0;
}

// Negative, so it equals no SQLite result code. OpenFailureReason treats it like SQLITE_CANTOPEN.
constexpr int kReadOnlyFolderHint = -1;

/// Why a file could not be opened, in the words of someone who has to fix it.
std::string OpenFailureReason(const std::string& path, int code, int systemErrno) {
    // Extended codes keep the primary code in the low byte. For example, SQLITE_IOERR_READ (266) &
    // 0xFF gives SQLITE_IOERR (10).
    const int primary = code & 0xFF;
    std::error_code ignored;
    // The checks run from the outside in: missing folder, then read-only folder, then read-only
    // file, then the OS error. The first cause found is the one reported.
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || code == kReadOnlyFolderHint) {
        if (!std::filesystem::exists(FolderOf(path), ignored))
            return "the folder does not exist";
        const bool exists = std::filesystem::exists(path, ignored);
        if (!FolderWritable(path))
            return exists ? "its folder is read-only, and the write-ahead log needs to create "
                            "files beside the database"
                          : "its folder is read-only";
        if (exists && ::access(path.c_str(), W_OK) != 0)
            return "the database file is read-only";
        // The errno is reported only when neither folder nor file permissions explain the failure.
        if (systemErrno != 0)
            return std::string("the file cannot be opened: ") + std::strerror(systemErrno);
        return "the file cannot be opened";
    }
    switch (primary) {
    case SQLITE_NOTADB:
        return "the file is not a database";
    case SQLITE_CORRUPT:
        return "the database file is damaged";
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the database is locked by another program";
    case SQLITE_IOERR:
        return systemErrno != 0 ? std::string("the file could not be read or written: ") +
                                      std::strerror(systemErrno)
                                : "the file could not be read or written";
    default:
        // SQLite's own English text for any other code.
        return sqlite3_errstr(code);
    }
}

} // namespace

// Exceptions that are not ESQLiteException pass through their what(). Store exceptions map the
// common primary codes first, then prefer SQLite's bare message, which leaves out the SQL text
// that the wrapped message may carry, and fall back to what() when that is empty, as for the range
// and end-of-file errors.
std::string StoreFailureReason(const std::exception& failure) {
    const auto* store = dynamic_cast<const ESQLiteException*>(&failure);
    if (store == nullptr)
        return failure.what();
    switch (store->code() & 0xFF) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the database is locked by another program";
    case SQLITE_CORRUPT:
        return "the database file is damaged";
    case SQLITE_NOTADB:
        return "the file is not a database";
    case SQLITE_READONLY:
        return "the database or its folder is read-only";
    default:
        break;
    }
    if (!store->sqliteMessage().empty())
        return store->sqliteMessage();
    return store->what();
}

// ---- TSQLiteTable ----------------------------------------------------------------------------

bool TSQLiteTable::Next() noexcept {
    // Advances one row unless AtEnd already holds. The result says whether the cursor moved.
    if (AtEnd())
        return false;
    ++m_cursor;
    return true;
}

const TSQLiteTable::Cell& TSQLiteTable::cellAt(int column) const {
    if (AtEnd())
        throw ESQLiteException("Table is at End of File");
    if (column < 0 || column >= ColumnCount())
        throw ESQLiteException("Field index out of range");
    // Cells are stored row-major. With 3 columns, cursor 2 and column 1, the index is 2 * 3 + 1 =
    // 7.
    return m_cells[static_cast<std::size_t>(m_cursor) * m_columns.size() +
                   static_cast<std::size_t>(column)];
}

std::int32_t TSQLiteTable::IntegerField(int column) const {
    const Cell& cell = cellAt(column);
    // A NULL reads as 0 here and as an empty string in TextField, so callers use IsNull to tell
    // NULL from a stored zero or empty text.
    if (std::holds_alternative<std::monostate>(cell))
        return 0;
    switch (m_columns[static_cast<std::size_t>(column)].kind) {
    case FieldKind::Integer:
        return std::get<std::int32_t>(cell);
    case FieldKind::Real:
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2. Boolean, Text and Blob
        // columns throw.
        return static_cast<std::int32_t>(std::get<double>(cell));
    default:
        throw ESQLiteException("Not an integer or numeric field");
    }
}

std::string TSQLiteTable::TextField(int column) const {
    const Cell& cell = cellAt(column);
    if (std::holds_alternative<std::monostate>(cell))
        return {};
    switch (m_columns[static_cast<std::size_t>(column)].kind) {
    case FieldKind::Boolean:
        // Booleans read as text give "1" or "0". Integer, Real and Blob columns throw instead of
        // converting.
        return std::get<std::int32_t>(cell) != 0 ? "1" : "0";
    case FieldKind::Text:
        return std::get<std::string>(cell);
    default:
        throw ESQLiteException("Use the specific methods for integer, numeric or blob fields");
    }
}

bool TSQLiteTable::IsNull(int column) const {
    return std::holds_alternative<std::monostate>(cellAt(column));
}

const std::string& TSQLiteTable::ColumnName(int column) const {
    // at() throws std::out_of_range, not ESQLiteException, for a bad index. Kind below does the
    // same.
    return m_columns.at(static_cast<std::size_t>(column)).name;
}

int TSQLiteTable::ColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        std::string_view candidate = m_columns[i].name;
        // The constructor turns full_column_names on, so columns may come named "feeds.title". The
        // suffix after the last dot also matches, so asking for "title" finds it. The first
        // matching column wins, even when a join has two columns with that name.
        if (equalsIgnoringCase(candidate, name))
            return static_cast<int>(i);
        // With full column names in force a name may carry its table prefix.
        if (const auto dot = candidate.rfind('.');
            dot != std::string_view::npos && equalsIgnoringCase(candidate.substr(dot + 1), name))
            return static_cast<int>(i);
    }
    return -1;
}

TSQLiteTable::FieldKind TSQLiteTable::Kind(int column) const {
    return m_columns.at(static_cast<std::size_t>(column)).kind;
}

// ---- TSQLiteRow -----------------------------------------------------------------------------

int TSQLiteRow::ColumnCount() const noexcept {
    // TSQLiteRow reads straight from the statement that ForEachRow is stepping, so its values
    // belong to the current row only.
    return sqlite3_column_count(m_statement);
}

void TSQLiteRow::checkColumn(int column) const {
    if (column < 0 || column >= ColumnCount())
        throw ESQLiteException("Field index out of range");
}

bool TSQLiteRow::IsNull(int column) const {
    checkColumn(column);
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int32_t TSQLiteRow::IntegerField(int column) const {
    checkColumn(column);
    // sqlite3_column_int keeps only the low 32 bits of a 64-bit value, and SQLite converts text
    // such as '12' to 12.
    return static_cast<std::int32_t>(sqlite3_column_int(m_statement, column));
}

std::string_view TSQLiteRow::TextView(int column) const {
    checkColumn(column);
    // sqlite3_column_text is called before sqlite3_column_bytes so the length counts the converted
    // text. The view is valid only until the next step, which means only inside the onRow
    // callback.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (text == nullptr)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))};
}

// ---- TSQLiteDatabase -------------------------------------------------------------------------

// The workers run the same few statements for every item; preparing each of them once saves
// most of the cost of a small statement.
class TSQLiteDatabase::StatementCache {
public:
    // When the cache is full, the whole cache is cleared instead of one statement being evicted.
    static constexpr std::size_t kCapacity = 64;
    // Keyed by the exact SQL text, so "select 1" and "SELECT 1" are separate entries.
    std::unordered_map<std::string, Statement> idle;
};

void TSQLiteDatabase::Closer::operator()(sqlite3* db) const noexcept {
    // close_v2 puts off the real close until any statement still open is finalized, so the order
    // in which the cache and handle are destroyed does not matter.
    sqlite3_close_v2(db);
}

TSQLiteDatabase::TSQLiteDatabase(const std::string& path, DatabaseAccess access)
    : m_statements(std::make_unique<StatementCache>()), m_path(path) {
    // SQLite would happily make "/dev/null-journal" beside a device; only files are databases.
    std::error_code ignored;
    // The error_code form does not throw, and a missing path just reads as not existing.
    const auto status = std::filesystem::status(path, ignored);
    // Existing paths that are not regular files, such as devices, are refused with code 0.
    // StoreFailureReason then reports this detail text.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        failOpen(path, 0, "it is not a regular file");

    if (access == DatabaseAccess::ReadWrite) {
        // CREATE makes the file if it is missing.
        if (!tryOpen(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path))
            failOpen(path, sqlite3_extended_errcode(m_db.get()),
                     OpenFailureReason(path, sqlite3_extended_errcode(m_db.get()),
                                       sqlite3_system_errno(m_db.get())));
        // SQLite can open a file read-only without an error when the file or medium denies
        // writing. This check turns that into an open failure.
        if (IsReadOnly())
            failOpen(path, SQLITE_READONLY, OpenFailureReason(path, SQLITE_READONLY, 0));
    } else {
        if (!std::filesystem::exists(status))
            failOpen(path, SQLITE_CANTOPEN, "the file does not exist");
        // Reading a write-ahead-logged file needs its side files; on a medium where they
        // cannot be made they do not exist either, so the file alone is the whole database.
        if (!tryOpen(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, FileUri(path, "mode=ro")) &&
            !tryOpen(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, FileUri(path, "immutable=1")))
            failOpen(path, sqlite3_extended_errcode(m_db.get()),
                     OpenFailureReason(path, sqlite3_extended_errcode(m_db.get()),
                                       sqlite3_system_errno(m_db.get())));
    }
    // NORMAL syncs less often than FULL, trading a little durability on power loss for faster
    // commits.
    Execute("PRAGMA SYNCHRONOUS=NORMAL;");
    // This is why ColumnIndex accepts names with a table prefix.
    Execute("PRAGMA full_column_names = 1;");
}

bool TSQLiteDatabase::tryOpen(int flags, const std::string& target) {
    // Cached statements belong to the old handle, so they are finalized before that handle is
    // closed.
    m_statements->idle.clear();
    m_db.reset();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, nullptr);
    // SQLite returns a handle even when the open fails, and keeping it lets the caller read the
    // error code. A null handle means SQLite could not allocate one at all.
    m_db.reset(raw);
    if (!m_db)
        throw ESQLiteException("Failed to open database \"" + m_path + "\" : unknown error", rc);
    // Extended codes are on, which is why every reader of a code masks it with 0xFF.
    sqlite3_extended_result_codes(m_db.get(), 1);
    // Another copy of the program (or the command line) may hold the file for a moment.
    sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs);
    if (rc != SQLITE_OK)
        return false;
    // Opening is lazy: reading the schema is what finds a file that is no database, damaged,
    // or whose log cannot be opened.
    return sqlite3_exec(m_db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
}

// The detail is passed as SQLite's message too, so StoreFailureReason shows it when the code maps
// to nothing, as with code 0.
void TSQLiteDatabase::failOpen(const std::string& path, int code, const std::string& detail) {
    m_statements->idle.clear();
    m_db.reset();
    throw ESQLiteException("Failed to open database \"" + path + "\" : " + detail, code, detail);
}

/// A prepared statement borrowed from the cache for one call; given back reset and unbound.
/// A statement in use is out of the cache, so a nested use of the same text prepares anew.
class StatementLease {
public:
    // On a cache hit, rc stays SQLITE_OK. On a miss, rc is the prepare result, and SQL that is
    // empty or only a comment prepares to a null statement with SQLITE_OK, which
    // checkPreparedAndBind catches.
    StatementLease(TSQLiteDatabase::StatementCache& cache, sqlite3* db, std::string_view sql,
                   int& rc)
        : m_cache(cache), m_key(sql) {
        rc = SQLITE_OK;
        if (const auto found = m_cache.idle.find(m_key); found != m_cache.idle.end()) {
            m_statement = std::move(found->second);
            m_cache.idle.erase(found);
            return;
        }
        sqlite3_stmt* raw = nullptr;
        // The size is passed, so the string_view need not end in a NUL.
        rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
        m_statement.reset(raw);
    }
    // Returns the statement even when the call throws.
    ~StatementLease() { reset(); }
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;

    [[nodiscard]] sqlite3_stmt* get() const { return m_statement.get(); }
    explicit operator bool() const { return static_cast<bool>(m_statement); }
    /// Ends the use: the statement no longer holds a lock or an error, and goes back.
    void reset() noexcept {
        if (!m_statement)
            return;
        // Resetting releases any read lock held by a statement left at a row. Clearing bindings
        // drops the SQLITE_STATIC text pointers into the caller's strings.
        sqlite3_reset(m_statement.get());
        sqlite3_clear_bindings(m_statement.get());
        if (m_cache.idle.size() >= TSQLiteDatabase::StatementCache::kCapacity)
            m_cache.idle.clear();
        // If the same text is already idle because of a nested lease, the map keeps its own entry,
        // and this statement is finalized either in the discarded node or by the next line.
        m_cache.idle.emplace(std::move(m_key), std::move(m_statement));
        m_statement.reset();
    }

private:
    TSQLiteDatabase::StatementCache& m_cache;
    std::string m_key;
    Statement m_statement;
};

TSQLiteDatabase::~TSQLiteDatabase() = default;

void TSQLiteDatabase::rollbackAfterFailure() noexcept {
    // Does nothing in autocommit mode. The result of ROLLBACK is ignored because an error is
    // already being reported.
    if (sqlite3_get_autocommit(m_db.get()) == 0)
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSQLiteDatabase::fail(const char* stem, std::string_view sql) {
    const int code = sqlite3_extended_errcode(m_db.get());
    std::string message = stem;
    // When prepare gave a null statement with SQLITE_OK, the message is just the stem.
    if (sqlite3_errcode(m_db.get()) != SQLITE_OK) {
        message += " \"";
        message += sql;
        message += "\" : ";
        message += sqlite3_errmsg(m_db.get());
    }
    // Read before the rollback, which would replace the connection's error state.
    const std::string sqliteMessage = sqlite3_errmsg(m_db.get());
    // A failed BEGIN inside an open bracket must not undo the bracket that is still running.
    if (!startsWithBegin(sql))
        rollbackAfterFailure();
    throw ESQLiteException(message, code, sqliteMessage);
}

namespace {

int bindAll(sqlite3_stmt* stmt, const SqlValue* params, std::size_t count) {
    // The counts must match exactly. "... where id = ?" given two values returns SQLITE_RANGE
    // before anything is bound.
    if (static_cast<int>(count) != sqlite3_bind_parameter_count(stmt))
        return SQLITE_RANGE;
    for (std::size_t i = 0; i < count; ++i) {
        // SQLite numbers parameters from 1.
        const int index = static_cast<int>(i) + 1;
        const int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, SqlValue::Null>)
                    return sqlite3_bind_null(stmt, index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    return sqlite3_bind_int64(stmt, index, v);
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(stmt, index, v);
                else
                    return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_STATIC,
                                               SQLITE_UTF8);
            },
            params[i].storage());
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

void TSQLiteDatabase::checkPreparedAndBind(StatementLease& stmt, int rc, std::string_view sql,
                                           const SqlValue* params, std::size_t count) {
    if (rc != SQLITE_OK)
        fail("Error executing SQL", sql);
    if (!stmt)
        fail("Could not prepare SQL statement", sql);
    // A count mismatch gives the statement back to the cache before throwing SQLITE_RANGE.
    if (bindAll(stmt.get(), params, count) != SQLITE_OK) {
        stmt.reset();
        throw ESQLiteException("Error executing SQL \"" + std::string(sql) +
                                   "\" : the values do not match the statement's parameters",
                               SQLITE_RANGE);
    }
}

void TSQLiteDatabase::execute(std::string_view sql, const SqlValue* params, std::size_t count) {
    int rc = SQLITE_OK;
    StatementLease stmt(*m_statements, m_db.get(), sql, rc);
    checkPreparedAndBind(stmt, rc, sql, params, count);
    rc = sqlite3_step(stmt.get());
    // Only SQLITE_DONE counts as success, so a statement that returns a row fails here.
    if (rc != SQLITE_DONE) {
        // Build the message while the statement still holds SQLite's error, then release it so
        // a rollback is not blocked by a pending statement.
        const int code = sqlite3_extended_errcode(m_db.get());
        const std::string sqliteMessage = sqlite3_errmsg(m_db.get());
        std::string message = "Error executing SQL statement";
        if (sqlite3_errcode(m_db.get()) != SQLITE_OK)
            message += " \"" + std::string(sql) + "\" : " + sqliteMessage;
        stmt.reset();
        if (!startsWithBegin(sql))
            rollbackAfterFailure();
        throw ESQLiteException(message, code, sqliteMessage);
    }
}

TSQLiteTable TSQLiteDatabase::query(std::string_view sql, const SqlValue* params,
                                    std::size_t count) {
    int rc = SQLITE_OK;
    StatementLease stmt(*m_statements, m_db.get(), sql, rc);
    checkPreparedAndBind(stmt, rc, sql, params, count);

    TSQLiteTable table;
    const int columns = sqlite3_column_count(stmt.get());
    table.m_columns.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt.get(), c);
        // Each kind starts as Text and is set from the first row. A result with no rows keeps Text
        // everywhere.
        table.m_columns.push_back({name != nullptr ? name : "", TSQLiteTable::FieldKind::Text});
    }

    for (bool first = true;; first = false) {
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            break;
        // A busy step is reported with the plain SQLITE_BUSY code and no SQL text.
        if (rc == SQLITE_BUSY) {
            stmt.reset();
            rollbackAfterFailure();
            throw ESQLiteException("Could not prepare SQL statement", rc);
        }
        if (rc != SQLITE_ROW) {
            const int code = sqlite3_extended_errcode(m_db.get());
            const std::string sqliteMessage = sqlite3_errmsg(m_db.get());
            std::string message = "Could not retrieve data";
            if (sqlite3_errcode(m_db.get()) != SQLITE_OK)
                message += " \"" + std::string(sql) + "\" : " + sqliteMessage;
            stmt.reset();
            rollbackAfterFailure();
            throw ESQLiteException(message, code, sqliteMessage);
        }
        if (first) {
            // Kinds are fixed by the first row only. Later rows are converted by SQLite into that
            // kind, so a declared INTEGER column holding '12' reads as 12.
            for (int c = 0; c < columns; ++c)
                table.m_columns[static_cast<std::size_t>(c)].kind = kindFromDeclaredType(
                    sqlite3_column_decltype(stmt.get(), c), sqlite3_column_type(stmt.get(), c));
        }
        for (int c = 0; c < columns; ++c) {
            sqlite3_stmt* s = stmt.get();
            if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                table.m_cells.emplace_back(std::monostate{});
                continue;
            }
            switch (table.m_columns[static_cast<std::size_t>(c)].kind) {
            case TSQLiteTable::FieldKind::Integer:
                table.m_cells.emplace_back(static_cast<std::int32_t>(sqlite3_column_int(s, c)));
                break;
            case TSQLiteTable::FieldKind::Boolean:
                table.m_cells.emplace_back(
                    static_cast<std::int32_t>(sqlite3_column_int64(s, c) != 0 ? 1 : 0));
                break;
            case TSQLiteTable::FieldKind::Real:
                table.m_cells.emplace_back(sqlite3_column_double(s, c));
                break;
            case TSQLiteTable::FieldKind::Blob: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
                const int size = sqlite3_column_bytes(s, c);
                // An empty blob is stored as NULL, so IsNull reports true for it.
                if (size == 0)
                    table.m_cells.emplace_back(std::monostate{});
                else
                    table.m_cells.emplace_back(std::string(bytes, static_cast<std::size_t>(size)));
                break;
            }
            case TSQLiteTable::FieldKind::Text: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                const int size = sqlite3_column_bytes(s, c);
                // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept.
                table.m_cells.emplace_back(std::string(text, static_cast<std::size_t>(size)));
                break;
            }
            }
        }
        ++table.m_rowCount;
    }
    return table;
}

// Nothing is materialised. An exception thrown by onRow propagates, and the lease's destructor
// still resets the statement.
void TSQLiteDatabase::ForEachRow(std::string_view sql, const std::vector<SqlValue>& params,
                                 const std::function<void(const TSQLiteRow&)>& onRow) {
    int rc = SQLITE_OK;
    StatementLease stmt(*m_statements, m_db.get(), sql, rc);
    checkPreparedAndBind(stmt, rc, sql, params.data(), params.size());
    const TSQLiteRow row(stmt.get());
    for (;;) {
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            return;
        if (rc == SQLITE_ROW) {
            onRow(row);
            continue;
        }
        // The same failures, messages and rollback as a materialised query.
        const int code = rc == SQLITE_BUSY ? rc : sqlite3_extended_errcode(m_db.get());
        const std::string sqliteMessage = sqlite3_errmsg(m_db.get());
        std::string message =
            rc == SQLITE_BUSY ? "Could not prepare SQL statement" : "Could not retrieve data";
        if (rc != SQLITE_BUSY && sqlite3_errcode(m_db.get()) != SQLITE_OK)
            message += " \"" + std::string(sql) + "\" : " + sqliteMessage;
        stmt.reset();
        rollbackAfterFailure();
        throw ESQLiteException(message, code, sqliteMessage);
    }
}

void TSQLiteDatabase::Execute(std::string_view sql, SqlParams params) {
    execute(sql, params.begin(), params.size());
}

void TSQLiteDatabase::Execute(std::string_view sql, const std::vector<SqlValue>& params) {
    execute(sql, params.data(), params.size());
}

TSQLiteTable TSQLiteDatabase::Query(std::string_view sql, SqlParams params) {
    return query(sql, params.begin(), params.size());
}

TSQLiteTable TSQLiteDatabase::Query(std::string_view sql, const std::vector<SqlValue>& params) {
    return query(sql, params.data(), params.size());
}

bool TSQLiteDatabase::HasTable(std::string_view name) {
    // Both sides are lower-cased, and SQLite's lower() folds only ASCII letters. Only tables
    // count, not views or indexes.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const TSQLiteTable table = Query(
        "select [sql] from sqlite_master where [type] = 'table' and lower(name) = ? ", {lower});
    return table.RowCount() > 0;
}

std::int64_t TSQLiteDatabase::LastInsertId() const {
    // The rowid of this connection's latest successful insert. For tables with an INTEGER PRIMARY
    // KEY, it is that key.
    return sqlite3_last_insert_rowid(m_db.get());
}

std::string JsonIdArray(std::span<const int> ids) {
    // {3, 17, 42} gives "[3,17,42]", and an empty span gives "[]".
    std::string json = "[";
    json.reserve(ids.size() * 8 + 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0)
            json += ',';
        json += std::to_string(ids[i]);
    }
    json += ']';
    return json;
}

int TSQLiteDatabase::Changes() const {
    // Rows changed by this connection's most recent INSERT, UPDATE or DELETE.
    return sqlite3_changes(m_db.get());
}

bool TSQLiteDatabase::InTransaction() const {
    return sqlite3_get_autocommit(m_db.get()) == 0;
}

bool TSQLiteDatabase::IsReadOnly() const {
    // sqlite3_db_readonly returns -1 for an unknown schema name, so only a clear 1 counts as
    // read-only.
    return sqlite3_db_readonly(m_db.get(), "main") == 1;
}

std::int64_t TSQLiteDatabase::DataVersion() {
    // The value changes when another connection commits to the file, not when this connection
    // commits. Comparing two readings tells whether someone else wrote in between.
    const TSQLiteTable row = Query("PRAGMA data_version");
    return row.IntegerField(0);
}

void TSQLiteDatabase::ReleaseCache() {
    // Frees cached pages this connection is not using.
    sqlite3_db_release_memory(m_db.get());
}

void TSQLiteDatabase::SetBusyTimeout(int milliseconds) {
    // Replaces kBusyTimeoutMs, which was set when the file was opened.
    sqlite3_busy_timeout(m_db.get(), milliseconds);
}

// ---- TransactionGuard ------------------------------------------------------------------------

TransactionGuard::TransactionGuard(TSQLiteDatabase& db, Kind kind) : m_db(db) {
    // IMMEDIATE takes the write lock at once, so a busy file fails here and not at the first
    // write. Because the statement starts with BEGIN, a failure does not roll back a transaction
    // already open.
    m_db.Execute(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

TransactionGuard::~TransactionGuard() {
    // Uses sqlite3_exec directly so the destructor cannot throw. It is skipped if a failed
    // statement has already rolled back.
    if (!m_done && m_db.InTransaction())
        sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TransactionGuard::commit() {
    // m_done is set only after COMMIT succeeds. A failed COMMIT rolls back inside Execute, and the
    // destructor then finds no transaction.
    m_db.Execute("COMMIT");
    m_done = true;
}
