/*
 * Tests the SQLite wrapper: TSQLiteTable results read through a cursor, rows streamed to a
 * callback by ForEachRow, values bound to placeholders, transactions and TransactionGuard, the
 * messages thrown when a file cannot be opened, the plain reasons StoreFailureReason gives for
 * failures, and OutsideChangeWatcher. Most tests share a fixture that opens a fresh file and
 * creates table t with one column of each declared type; the open tests build their own files, a
 * damaged one among them, and check each message word for word. Errors are compared through their
 * what() text, so a change of wording in the wrapper shows up here.
 */
#include "store/outside_changes.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<TSQLiteDatabase>(m_dir.filePath("test.rdb").toStdString());
        // The declared types INTEGER, TEXT, FLOAT, BLOB and BOOLEAN are what the field-kind test
        // reads back.
        m_db->Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r FLOAT, b BLOB, "
                      "flag BOOLEAN)");
    }

    /// Runs `action` and returns the message of the ESQLiteException it throws.
    template <typename Action> static std::string MessageOf(Action&& action) {
        // A missing throw comes back as "(no exception)", so EXPECT_EQ reports a plain mismatch;
        // exceptions of any other type pass through and fail the test.
        try {
            action();
        } catch (const ESQLiteException& e) {
            return e.what();
        }
        return "(no exception)";
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSQLiteDatabase> m_db;
};

TEST_F(SqliteDatabaseTest, EmptyResultIsAtEndAtOnceAndFieldsRaise) {
    TSQLiteTable table = m_db->Query("SELECT n, s FROM t");
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_TRUE(table.AtEnd());
    EXPECT_FALSE(table.Next());
    // With no current row every field read throws, whatever the column.
    EXPECT_EQ(MessageOf([&] { (void)table.IntegerField(0); }), "Table is at End of File");
    EXPECT_EQ(MessageOf([&] { (void)table.TextField(0); }), "Table is at End of File");
}

TEST_F(SqliteDatabaseTest, CursorWalksEveryRowThenStopsAtEnd) {
    for (int i = 1; i <= 3; ++i)
        m_db->Execute("INSERT INTO t (n, s) VALUES (?, ?)", {i * 10, "row " + std::to_string(i)});
    TSQLiteTable table = m_db->Query("SELECT n, s FROM t ORDER BY n");
    ASSERT_EQ(table.RowCount(), 3);
    std::vector<std::string> seen;
    for (; !table.AtEnd(); table.Next())
        seen.push_back(std::to_string(table.IntegerField(0)) + "/" + table.TextField(1));
    EXPECT_THAT(seen, ::testing::ElementsAre("10/row 1", "20/row 2", "30/row 3"));
    // Past the last row Next returns false and field reads throw again, just as in an empty
    // result.
    EXPECT_FALSE(table.Next());
    EXPECT_EQ(MessageOf([&] { (void)table.IntegerField(0); }), "Table is at End of File");
}

TEST_F(SqliteDatabaseTest, NullsReadAsZeroAndEmptyTextInAnyColumn) {
    m_db->Execute("INSERT INTO t (n, s) VALUES (NULL, NULL)");
    const TSQLiteTable table = m_db->Query("SELECT n, s FROM t");
    EXPECT_EQ(table.IntegerField(0), 0);
    // TextField accepts NULL in a column of any type and gives an empty string, while the next
    // test shows it throws for a non-null integer.
    EXPECT_EQ(table.TextField(0), ""); // INTEGER column, but NULL
    EXPECT_EQ(table.TextField(1), "");
    EXPECT_TRUE(table.IsNull(0));
}

TEST_F(SqliteDatabaseTest, TextOfANonNullIntegerColumnIsRefused) {
    m_db->Execute("INSERT INTO t (n) VALUES (5)");
    const TSQLiteTable table = m_db->Query("SELECT n FROM t");
    EXPECT_EQ(MessageOf([&] { (void)table.TextField(0); }),
              "Use the specific methods for integer, numeric or blob fields");
}

TEST_F(SqliteDatabaseTest, HasTableIgnoresCaseAndTemporaryTables) {
    m_db->Execute("CREATE TEMPORARY TABLE scratch (x)");
    EXPECT_TRUE(m_db->HasTable("t"));
    EXPECT_TRUE(m_db->HasTable("T"));
    // scratch lives in the temporary schema, which HasTable does not count.
    EXPECT_FALSE(m_db->HasTable("scratch"));
    EXPECT_FALSE(m_db->HasTable("missing"));
}

TEST_F(SqliteDatabaseTest, ExecuteRunsOnlyTheFirstStatement) {
    m_db->Execute("INSERT INTO t (n) VALUES (1); INSERT INTO t (n) VALUES (2)");
    // The text after the first semicolon is ignored without an error, so the count is 1, not 2.
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM t").IntegerField(0), 1);
}

TEST_F(SqliteDatabaseTest, ExecuteOfASelectWithRowsRaises) {
    m_db->Execute("INSERT INTO t (n) VALUES (1)");
    // A SELECT that yields a row is an error for Execute, which expects a statement that returns
    // no rows.
    EXPECT_THAT(MessageOf([&] { m_db->Execute("SELECT n FROM t"); }),
                HasSubstr("Error executing SQL statement"));
}

TEST(SqliteDatabaseOpen, MissingFolderNamesThePath) {
    const std::string path = "/nonexistent-folder/sub/x.rdb";
    try {
        TSQLiteDatabase db(path);
        FAIL() << "opened " << path;
    } catch (const ESQLiteException& e) {
        EXPECT_THAT(e.what(), HasSubstr("Failed to open database \"" + path + "\""));
    }
}

// Values travel as bound parameters: text that looks like SQL stays data.
TEST_F(SqliteDatabaseTest, BoundValuesAreNeverSql) {
    const std::string hostile = "x'); DROP TABLE t; --";
    m_db->Execute("INSERT INTO t (s) VALUES (?)", {hostile});
    const TSQLiteTable table = m_db->Query("SELECT s FROM t WHERE s = ?", {hostile});
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.TextField(0), hostile);
    // Two placeholders and one bound value: the mismatch is refused before anything runs.
    EXPECT_THAT(MessageOf([&] { m_db->Execute("INSERT INTO t (n, s) VALUES (?, ?)", {1}); }),
                HasSubstr("do not match"));
}

// A failure inside a bracket must not leave the transaction open or half applied.
TEST_F(SqliteDatabaseTest, FailureInsideTransactionRollsItBack) {
    m_db->Execute("BEGIN");
    m_db->Execute("INSERT INTO t (id, n) VALUES (1, 1)");
    // The duplicate id fails, and the wrapper rolls the whole transaction back: the first insert
    // is gone, no transaction is left open, and a new BEGIN succeeds.
    EXPECT_THROW(m_db->Execute("INSERT INTO t (id, n) VALUES (1, 2)"), ESQLiteException);
    EXPECT_FALSE(m_db->InTransaction());
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM t").IntegerField(0), 0);
    EXPECT_NO_THROW(m_db->Execute("BEGIN"));
    m_db->Execute("COMMIT");
}

TEST_F(SqliteDatabaseTest, TransactionGuardRollsBackUnlessCommitted) {
    {
        // Leaving the block without commit rolls the insert back.
        TransactionGuard guard(*m_db);
        m_db->Execute("INSERT INTO t (n) VALUES (1)");
    }
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM t").IntegerField(0), 0);
    {
        TransactionGuard guard(*m_db);
        m_db->Execute("INSERT INTO t (n) VALUES (2)");
        guard.commit();
    }
    EXPECT_EQ(m_db->Query("SELECT n FROM t").IntegerField(0), 2);
    EXPECT_FALSE(m_db->InTransaction());
}

TEST_F(SqliteDatabaseTest, FieldKindsFollowDeclaredTypes) {
    m_db->Execute("INSERT INTO t (n, s, r, flag) VALUES (1, 'a', 1.5, 1)");
    const TSQLiteTable table = m_db->Query("SELECT n, s, r, b, flag, count(*) AS c FROM t");
    using Kind = TSQLiteTable::FieldKind;
    EXPECT_EQ(table.Kind(0), Kind::Integer);
    EXPECT_EQ(table.Kind(1), Kind::Text);
    EXPECT_EQ(table.Kind(2), Kind::Real);
    EXPECT_EQ(table.Kind(3), Kind::Blob);
    EXPECT_EQ(table.Kind(4), Kind::Boolean);
    // count(*) has no declared type, so its kind comes from the value it holds.
    EXPECT_EQ(table.Kind(5), Kind::Integer); // an expression: kind of its first value
    EXPECT_EQ(table.IntegerField(5), 1);
}

TEST_F(SqliteDatabaseTest, StreamedRowsMatchTheMaterialisedQuery) {
    // Three rows, one all NULL and one with UTF-8 text, so both readers must agree on NULLs and
    // multibyte text.
    m_db->Execute("INSERT INTO t (n, s) VALUES (2, 'b\xC3\xA9'), (NULL, NULL), (1, 'a')");
    const std::string sql = "SELECT id, n, s FROM t WHERE id > ? ORDER BY n";
    std::vector<std::string> streamed;
    m_db->ForEachRow(sql, {0}, [&](const TSQLiteRow& row) {
        streamed.push_back(std::to_string(row.IntegerField(1)) + "/" +
                           std::string(row.TextView(2)) + (row.IsNull(2) ? "/null" : ""));
    });
    std::vector<std::string> materialised;
    for (TSQLiteTable table = m_db->Query(sql, {0}); !table.AtEnd(); table.Next())
        materialised.push_back(std::to_string(table.IntegerField(1)) + "/" + table.TextField(2) +
                               (table.IsNull(2) ? "/null" : ""));
    EXPECT_EQ(streamed, materialised);
    // ORDER BY puts the NULL row first; it reads as 0 and empty text, with IsNull set.
    EXPECT_THAT(streamed, ::testing::ElementsAre("0//null", "1/a", "2/b\xC3\xA9"));
}

TEST_F(SqliteDatabaseTest, StreamingStopsCleanlyOnAnError) {
    m_db->Execute("INSERT INTO t (n) VALUES (1), (2), (3)");
    // The reader's own failure leaves through the call and frees the statement for reuse.
    int seen = 0;
    EXPECT_THROW(m_db->ForEachRow("SELECT n FROM t", {},
                                  [&](const TSQLiteRow&) {
                                      if (++seen == 2)
                                          throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    // The callback's exception leaves ForEachRow after the second row, and the same query then
    // runs again from the start, so the count reaches 2 plus 3.
    EXPECT_EQ(seen, 2);
    m_db->ForEachRow("SELECT n FROM t", {}, [&](const TSQLiteRow&) { ++seen; });
    EXPECT_EQ(seen, 5);
    // The query yields one column, so index 1 is out of range and raises inside the callback.
    EXPECT_EQ(MessageOf([&] {
                  m_db->ForEachRow("SELECT n FROM t", {},
                                   [](const TSQLiteRow& row) { (void)row.IntegerField(1); });
              }),
              "Field index out of range");
    // An unknown column and a missing bound value are reported before any row reaches the
    // callback.
    EXPECT_THAT(MessageOf([&] { m_db->ForEachRow("SELECT missing FROM t", {}, {}); }),
                HasSubstr("no such column"));
    EXPECT_THAT(MessageOf([&] { m_db->ForEachRow("SELECT n FROM t WHERE n=?", {}, {}); }),
                HasSubstr("do not match"));
}

/// The message of the failure to open `path`, or "(opened)".
std::string OpenFailure(const std::string& path,
                        DatabaseAccess access = DatabaseAccess::ReadWrite) {
    // A connection that opens is closed again at once; only the message of a failure matters here.
    try {
        TSQLiteDatabase db(path, access);
    } catch (const ESQLiteException& e) {
        return e.what();
    }
    return "(opened)";
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each failure to open says what is wrong with the file, not which statement met it.
TEST(SqliteDatabaseOpen, FailuresSayWhatHappened) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.rdb");
    // Four kilobytes of 'x' cannot be a valid database header.
    WriteFile(garbage, QByteArray(4096, 'x'));

    const QString damaged = dir.filePath("damaged.rdb");
    {
        TSQLiteDatabase db(damaged.toStdString());
        db.Execute("CREATE TABLE t (n INTEGER)");
    }
    {
        // The first page's b-tree header follows the 100-byte file header; a page type that
        // does not exist makes the schema unreadable.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(100);
        file.write(QByteArray(8, '\x7F'));
    }

    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/dev/null", "it is not a regular file"},
        {dir.path().toStdString(), "it is not a regular file"},
        {garbage.toStdString(), "the file is not a database"},
        {damaged.toStdString(), "the database file is damaged"},
        {dir.filePath("missing/x.rdb").toStdString(), "the folder does not exist"},
    };
    for (const auto& c : cases) {
        // The message is the quoted path followed by the reason, with nothing about the statement
        // that hit the failure.
        EXPECT_EQ(OpenFailure(c.path), "Failed to open database \"" + c.path + "\" : " + c.reason);
    }
    // Refused before SQLite could make a journal beside a device.
    EXPECT_FALSE(QFile::exists("/dev/null-journal"));
    // Read-only access does not create a file, so a missing one is reported as missing.
    EXPECT_EQ(OpenFailure(dir.filePath("none.rdb").toStdString(), DatabaseAccess::ReadOnly),
              "Failed to open database \"" + dir.filePath("none.rdb").toStdString() +
                  "\" : the file does not exist");
}

// A write-ahead-logged file opens for reading without its side files and is never written.
TEST(SqliteDatabaseOpen, ReadOnlyAccessReadsAndRefusesWrites) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("ro.rdb").toStdString();
    {
        TSQLiteDatabase db(path);
        (void)db.Query("PRAGMA journal_mode=WAL");
        db.Execute("CREATE TABLE t (n INTEGER)");
        db.Execute("INSERT INTO t (n) VALUES (7)");
    }
    TSQLiteDatabase reader(path, DatabaseAccess::ReadOnly);
    EXPECT_TRUE(reader.IsReadOnly());
    // The write-ahead-logged file is read through a read-only connection.
    EXPECT_EQ(reader.Query("SELECT n FROM t").IntegerField(0), 7);
    try {
        reader.Execute("INSERT INTO t (n) VALUES (8)");
        FAIL() << "wrote through a read-only connection";
    } catch (const ESQLiteException& e) {
        // The refused write maps to the read-only reason, not to a raw SQLite message.
        EXPECT_EQ(StoreFailureReason(e), "the database or its folder is read-only");
    }
}

TEST(SqliteDatabaseFailures, ReasonsForFullAndLockedFiles) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("f.rdb").toStdString();
    TSQLiteDatabase writer(path);
    (void)writer.Query("PRAGMA journal_mode=WAL");
    writer.Execute("CREATE TABLE t (s TEXT)");

    // A page limit stands in for a full disk: SQLite reports both alike.
    {
        // A 100000-byte row needs far more than three pages, so the insert fails with the same
        // error as a full disk.
        TSQLiteDatabase limited(path);
        (void)limited.Query("PRAGMA max_page_count=3");
        try {
            limited.Execute("INSERT INTO t (s) VALUES (?)", {std::string(100000, 'x')});
            FAIL() << "a full file took the row";
        } catch (const ESQLiteException& e) {
            EXPECT_EQ(StoreFailureReason(e), "the disk is full");
        }
    }

    // A second writer waits the busy timeout for the write lock, then fails as locked.
    TSQLiteDatabase other(path);
    // Fifty milliseconds is how long the second connection waits for the lock before giving up.
    other.SetBusyTimeout(50);
    // An immediate transaction takes the write lock as it begins, so the second one has to wait
    // for it.
    TransactionGuard holding(writer, TransactionGuard::Kind::Immediate);
    try {
        TransactionGuard waiting(other, TransactionGuard::Kind::Immediate);
        FAIL() << "two write transactions at once";
    } catch (const ESQLiteException& e) {
        EXPECT_EQ(StoreFailureReason(e), "the database is locked by another program");
    }
    // An exception that does not come from the store passes its own message through.
    EXPECT_EQ(StoreFailureReason(std::runtime_error("plain")), "plain");
}

TEST(OutsideChangeWatcher, SeesOtherConnectionsCommitsButNotItsOwn) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("w.rdb").toStdString();
    TSQLiteDatabase mine(path);
    (void)mine.Query("PRAGMA journal_mode=WAL");
    mine.Execute("CREATE TABLE t (n INTEGER)");
    TSQLiteDatabase theirs(path);
    OutsideChangeWatcher watcher(mine);

    mine.Execute("INSERT INTO t (n) VALUES (1)");
    // The watcher's own connection committed, so nothing outside changed.
    EXPECT_FALSE(watcher.Poll());
    theirs.Execute("INSERT INTO t (n) VALUES (2)");
    // A commit on the second connection is seen at the next poll.
    EXPECT_TRUE(watcher.Poll());
    EXPECT_FALSE(watcher.Poll()); // once per change
}

} // namespace
