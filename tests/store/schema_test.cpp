/*
 * Tests PrepareDatabase on new, already prepared, older and non-database files, and the parameters
 * it stores in nimbreldbinfo. A new file receives every table in kPersistentTables, a cache table
 * for feed checks and seed rows; a second prepare of the same file changes no row count; a file
 * holding only some tables gains the missing ones and their parameters while keeping the rows
 * already there. Each test works in its own temporary folder, and CountsOf turns TableRowCounts
 * into a table-to-rows map so two states of a database compare with one equality.
 */
#include "store/schema.h"
#include "store/schema_sql.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

std::map<std::string, int> CountsOf(TSQLiteDatabase& db) {
    std::map<std::string, int> counts;
    for (const TableRowCount& count : TableRowCounts(db))
        counts[count.table] = count.rows;
    return counts;
}

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string PathOf(const char* name) const { return m_dir.filePath(name).toStdString(); }
    QTemporaryDir m_dir;
};

TEST_F(SchemaTest, NewFileGetsEveryTableAndTheSeedRows) {
    TSQLiteDatabase db(PathOf("new.rdb"));
    PrepareDatabase(db);
    const auto counts = CountsOf(db);
    // The twelve, and what checks of feed addresses learn.
    ASSERT_EQ(counts.size(), std::size(kPersistentTables) + 1);
    for (const char* table : kPersistentTables)
        EXPECT_TRUE(counts.contains(table)) << table;
    EXPECT_TRUE(counts.contains("feed_http_cache"));
    EXPECT_EQ(counts.at("nimbreldbinfo"), 24);
    EXPECT_EQ(counts.at("groups"), 6);
    EXPECT_EQ(counts.at("feeds"), 15);
    // Field 1 of the min/max query is the maximum; with a minimum of 1 and 15 rows, the feed ids
    // run from 1 to 15 with no gap.
    EXPECT_EQ(db.Query("SELECT min(feed_id), max(feed_id) FROM feeds").IntegerField(1), 15);
    EXPECT_EQ(db.Query("SELECT min(feed_id) FROM feeds").IntegerField(0), 1);
    EXPECT_EQ(ReadParameter(db, "FOLDERS_LIST_COLUMN_3"), "50");
    EXPECT_EQ(db.Query("SELECT xml_url FROM feeds WHERE feed_id = 1").TextField(0),
              "https://www.nimbrel.org/news/rss.xml");
}

TEST_F(SchemaTest, SecondStartAddsNothing) {
    const std::string path = PathOf("twice.rdb");
    std::map<std::string, int> first;
    {
        TSQLiteDatabase db(path);
        PrepareDatabase(db);
        first = CountsOf(db);
    }
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    // Comparing the whole maps catches a table added or a seed row written twice on the second
    // start.
    EXPECT_EQ(CountsOf(db), first);
}

// A file from before the links list and news bins keeps its rows and gains both.
TEST_F(SchemaTest, OldFileIsUpgradedInPlace) {
    const std::string path = PathOf("old.rdb");
    {
        TSQLiteDatabase db(path);
        // Only the parameters table, version 1 and one parameter of the user's own: the state of a
        // file from before the links list and news bins.
        db.Execute(schema_sql::kCreateNimbreldbinfo);
        db.Execute("INSERT INTO nimbreldbinfo (parameter, value) VALUES ('DB_VERSION', '1')");
        db.Execute("INSERT INTO nimbreldbinfo (parameter, value) VALUES ('MY_OWN', 'kept')");
    }
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    EXPECT_TRUE(db.HasTable("linkstoopen"));
    EXPECT_TRUE(db.HasTable("newsbins"));
    EXPECT_TRUE(db.HasTable("newsbinsitems"));
    EXPECT_EQ(ReadParameter(db, "MY_OWN"), "kept");
    // The added parameters carry their default values; 50 is the unscaled column size, as in a new
    // file.
    EXPECT_EQ(ReadParameter(db, "LINKS_COLUMN_1"), "200");
    EXPECT_EQ(ReadParameter(db, "NEWSBINS_SPLIT"), "classical");
    EXPECT_EQ(ReadParameter(db, "FOLDERS_LIST_COLUMN_3"), "50");
    EXPECT_FALSE(db.HasTable("feeds")); // the file was never created by us: nothing is seeded
}

TEST_F(SchemaTest, NewsBinsWithoutLinksGainOnlyTheLinks) {
    const std::string path = PathOf("bins.rdb");
    {
        TSQLiteDatabase db(path);
        db.Execute(schema_sql::kCreateNimbreldbinfo);
        db.Execute(schema_sql::kCreateNewsbins);
        db.Execute(schema_sql::kCreateNewsbinsitems);
    }
    TSQLiteDatabase db(path);
    PrepareDatabase(db);
    EXPECT_TRUE(db.HasTable("linkstoopen"));
    // The news bins tables already exist, so no NEWSBINS parameters are written for them; only the
    // links list step runs and adds its two LINKS_COLUMN_ values.
    EXPECT_EQ(db.Query("SELECT count(*) FROM nimbreldbinfo WHERE parameter LIKE 'NEWSBINS%'")
                  .IntegerField(0),
              0);
    EXPECT_EQ(db.Query("SELECT count(*) FROM nimbreldbinfo WHERE parameter LIKE 'LINKS_COLUMN_%'")
                  .IntegerField(0),
              2);
}

// The bytes are written, opening or preparing must throw, and the file must then read back exactly
// as written.
TEST_F(SchemaTest, FileThatIsNotADatabaseIsRefusedAndLeftAlone) {
    const QString path = m_dir.filePath("text.rdb");
    const QByteArray content = "These are my notes, not a database.\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Either the constructor or PrepareDatabase may be the one that throws; the block accepts
    // both.
    EXPECT_THROW(
        {
            TSQLiteDatabase db(path.toStdString());
            PrepareDatabase(db);
        },
        ESQLiteException);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(SchemaTest, MissingParameterRaisesEndOfFile) {
    TSQLiteDatabase db(PathOf("p.rdb"));
    PrepareDatabase(db);
    // A parameter with no row throws rather than returning an empty value; an integer written with
    // WriteParameter reads back through ReadIntParameter.
    EXPECT_THROW((void)ReadParameter(db, "NO_SUCH_PARAMETER"), ESQLiteException);
    WriteParameter(db, "SELECTED_GROUP", 4);
    EXPECT_EQ(ReadIntParameter(db, "SELECTED_GROUP", 0), 4);
}

} // namespace
