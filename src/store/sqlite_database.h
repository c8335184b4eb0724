#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// A failure of the data store. The message names the failing SQL text and SQLite's own
/// message; `code()` is SQLite's (extended) error code (0 when the failure was not SQLite's)
/// and `sqliteMessage()` SQLite's own words, without the SQL text.
class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const std::string& message, int code = 0,
                              std::string sqliteMessage = {})
        : std::runtime_error(message), m_code(code), m_sqliteMessage(std::move(sqliteMessage)) {}
    [[nodiscard]] int code() const noexcept { return m_code; }
    [[nodiscard]] const std::string& sqliteMessage() const noexcept { return m_sqliteMessage; }

private:
    int m_code;
    std::string m_sqliteMessage;
};

/// A short plain reason for a store failure, for a line a user reads: "the disk is full",
/// "the database is locked by another program", "the database file is damaged", "the file is
/// not a database", "the database or its folder is read-only"; SQLite's own words for other
/// SQLite failures, the message itself for anything else.
[[nodiscard]] std::string StoreFailureReason(const std::exception& failure);

/// One value bound to a `?` of an SQL text. Values never become part of the SQL text itself.
class SqlValue {
public:
    struct Null {};
    using Storage = std::variant<Null, std::int64_t, double, std::string>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : m_value(std::int64_t{v}) {}
    SqlValue(long v) : m_value(std::int64_t{v}) {}
    SqlValue(long long v) : m_value(std::int64_t{v}) {}
    SqlValue(unsigned v) : m_value(std::int64_t{v}) {}
    SqlValue(bool v) : m_value(std::int64_t{v ? 1 : 0}) {}
    SqlValue(double v) : m_value(v) {}
    SqlValue(const char* v) : m_value(std::string(v)) {}
    SqlValue(std::string v) : m_value(std::move(v)) {}
    SqlValue(std::string_view v) : m_value(std::string(v)) {}
    /// Interface text is stored as UTF-8.
    SqlValue(const QString& v) : m_value(v.toStdString()) {}
    SqlValue(const QByteArray& v) : m_value(v.toStdString()) {}

    [[nodiscard]] const Storage& storage() const noexcept { return m_value; }

private:
    Storage m_value;
};

using SqlParams = std::initializer_list<SqlValue>;

/// A list of ids as the text of a JSON array: bound as one value and read in SQL with
/// "IN (SELECT value FROM json_each(?))", a list of any length travels in a single statement.
[[nodiscard]] std::string JsonIdArray(std::span<const int> ids);

/// The fully materialised result of one query. Holds copied data only, so it may be read and
/// destroyed on any thread.
class TSQLiteTable {
public:
    enum class FieldKind { Integer, Boolean, Real, Blob, Text };

    [[nodiscard]] int RowCount() const noexcept { return m_rowCount; }
    [[nodiscard]] int ColumnCount() const noexcept { return static_cast<int>(m_columns.size()); }
    [[nodiscard]] bool AtEnd() const noexcept { return m_cursor >= m_rowCount; }
    /// Advances the cursor; false (and no move) when already at the end.
    bool Next() noexcept;
    [[nodiscard]] int Cursor() const noexcept { return m_cursor; }

    /// SQL NULL reads as 0. Throws at the end and for non-integer columns.
    [[nodiscard]] std::int32_t IntegerField(int column) const;
    /// SQL NULL reads as empty text; booleans as "1"/"0". Throws at the end and for integer,
    /// real and blob columns holding a value.
    [[nodiscard]] std::string TextField(int column) const;
    [[nodiscard]] bool IsNull(int column) const;

    [[nodiscard]] const std::string& ColumnName(int column) const;
    /// Index of the column whose name matches without regard to letter case; -1 when none.
    [[nodiscard]] int ColumnIndex(std::string_view name) const;
    [[nodiscard]] FieldKind Kind(int column) const;

private:
    friend class TSQLiteDatabase;
    using Cell = std::variant<std::monostate, std::int32_t, double, std::string>;

    [[nodiscard]] const Cell& cellAt(int column) const;

    struct Column {
        std::string name;
        FieldKind kind;
    };
    std::vector<Column> m_columns;
    std::vector<Cell> m_cells; // row-major
    int m_rowCount = 0;
    int m_cursor = 0;
};

/// The current row of a query that `TSQLiteDatabase::ForEachRow` steps through. It reads the
/// statement in place, so it and every text it gives are valid only inside the callback.
class TSQLiteRow {
public:
    [[nodiscard]] int ColumnCount() const noexcept;
    [[nodiscard]] bool IsNull(int column) const;
    /// SQL NULL reads as 0; other values as SQLite converts them to an integer.
    [[nodiscard]] std::int32_t IntegerField(int column) const;
    /// The value as UTF-8 text; SQL NULL reads as empty text.
    [[nodiscard]] std::string_view TextView(int column) const;

private:
    friend class TSQLiteDatabase;
    explicit TSQLiteRow(sqlite3_stmt* statement) noexcept : m_statement(statement) {}
    void checkColumn(int column) const;

    sqlite3_stmt* m_statement;
};

/// How a connection may use its file.
enum class DatabaseAccess {
    /// Opens or creates the file for reading and writing.
    ReadWrite,
    /// Reads an existing file and never writes beside it: a file or folder that cannot be
    /// written (a read-only medium) still opens, without the write-ahead log's side files
    /// when they cannot be made.
    ReadOnly,
};

/// One open SQLite connection. Not thread-safe: the program uses it from the main thread only.
class TSQLiteDatabase {
public:
    /// Waits at most this long for another connection's write lock; then the statement fails
    /// with "database is locked" and the caller treats it as that step's failure.
    static constexpr int kBusyTimeoutMs = 5000;

    /// Opens the file (ReadWrite creates it when missing) and reads its header, so that a file
    /// which cannot be used fails here: throws `ESQLiteException` "Failed to open database
    /// \"PATH\" : " and a plain reason (not a regular file, cannot open, not a database,
    /// damaged, read-only file or folder, disk full, locked).
    explicit TSQLiteDatabase(const std::string& path,
                             DatabaseAccess access = DatabaseAccess::ReadWrite);
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    /// Runs the first statement of `sql`, which must not return rows. A failure inside an open
    /// transaction rolls that transaction back before the exception leaves.
    void Execute(std::string_view sql, SqlParams params = {});
    void Execute(std::string_view sql, const std::vector<SqlValue>& params);
    /// Runs `sql` and copies every row into the returned table.
    [[nodiscard]] TSQLiteTable Query(std::string_view sql, SqlParams params = {});
    [[nodiscard]] TSQLiteTable Query(std::string_view sql, const std::vector<SqlValue>& params);
    /// Runs `sql` and hands every row to `onRow` as it is read, without copying the result:
    /// for long results that are turned into something else at once. Errors are raised as by
    /// `Query`; an exception from `onRow` ends the query and leaves through this call. `onRow`
    /// may run other statements on this connection but should not change the rows being read.
    void ForEachRow(std::string_view sql, const std::vector<SqlValue>& params,
                    const std::function<void(const TSQLiteRow&)>& onRow);
    /// Whether the main schema holds a table of that name (letter case ignored).
    [[nodiscard]] bool HasTable(std::string_view name);
    [[nodiscard]] std::int64_t LastInsertId() const;
    /// Rows changed by the last INSERT, UPDATE or DELETE on this connection.
    [[nodiscard]] int Changes() const;
    [[nodiscard]] bool InTransaction() const;
    /// True when the connection cannot write (opened ReadOnly, or SQLite fell back to reading).
    [[nodiscard]] bool IsReadOnly() const;
    /// SQLite's "PRAGMA data_version": it changes when another connection has committed a
    /// change to the file since the last call on this one, never for this connection's own.
    [[nodiscard]] std::int64_t DataVersion();
    /// Gives back the page cache this connection holds; the pages are read again from the
    /// file (most often from the system's file cache) when next needed.
    void ReleaseCache();
    /// Changes the wait for a write lock (tests make it short).
    void SetBusyTimeout(int milliseconds);
    [[nodiscard]] const std::string& Path() const noexcept { return m_path; }
    [[nodiscard]] sqlite3* Handle() const noexcept { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept;
    };
    void execute(std::string_view sql, const SqlValue* params, std::size_t count);
    TSQLiteTable query(std::string_view sql, const SqlValue* params, std::size_t count);
    [[noreturn]] void fail(const char* stem, std::string_view sql);
    /// Raises the layer's errors for a statement that did not prepare or whose values do not
    /// fit its parameters; binds them otherwise.
    void checkPreparedAndBind(class StatementLease& stmt, int rc, std::string_view sql,
                              const SqlValue* params, std::size_t count);
    void rollbackAfterFailure() noexcept;
    [[noreturn]] void failOpen(const std::string& path, int code, const std::string& detail);
    bool tryOpen(int flags, const std::string& target);

    std::unique_ptr<sqlite3, Closer> m_db;
    // Prepared statements kept for reuse; declared after m_db so they are finalised first.
    class StatementCache;
    std::unique_ptr<StatementCache> m_statements;
    friend class StatementLease;
    std::string m_path;
};

/// "BEGIN" on construction, "COMMIT" on `commit()`, "ROLLBACK" when destroyed uncommitted, so
/// an exception between the two never leaves half a change or an open transaction behind.
/// An immediate transaction ("BEGIN IMMEDIATE") takes the file's write lock at once, waiting
/// at most the busy timeout: what it reads inside cannot be changed by another writer before
/// it commits, so a test-then-insert inside it is safe against a second process.
class TransactionGuard {
public:
    enum class Kind { Deferred, Immediate };
    explicit TransactionGuard(TSQLiteDatabase& db, Kind kind = Kind::Deferred);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void commit();

private:
    TSQLiteDatabase& m_db;
    bool m_done = false;
};
