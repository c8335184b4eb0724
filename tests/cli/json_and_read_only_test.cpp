// Output for scripts, and databases the user may read but not write.
#include "cli/cli_fixture.h"
#include "store/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <gmock/gmock.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// Starts from an initialised database with every feed and item removed, so the feed added in the
// test is the only row listed.
class CliJsonTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        InitDatabase();
        const auto db = Open();
        db->Execute("DELETE FROM feeds");
        db->Execute("DELETE FROM items");
    }
    /// The one JSON document a run printed; fails the test when it is not one.
    static QJsonArray Document(const CliResult& result) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << "\n"
            << result.out;
        EXPECT_TRUE(document.isArray()) << result.out;
        return document.array();
    }
};

TEST_F(CliJsonTest, ListingsSearchAndChecksPrintOneDocumentWithTheColumnsAsFields) {
    // The channel title carries quotes, and the item title a tab, a quote and a backslash, so the
    // JSON output must escape each of them.
    m_server.Serve("/f.xml", "<rss version=\"2.0\"><channel><title>Caf\xC3\xA9 \"news\"</title>"
                             "<item><title>Tab\there, quote \" and \\ slash</title>"
                             "<pubDate>Wed, 05 Jan 2005 08:04:09 GMT</pubDate></item>"
                             "</channel></rss>");
    const CliResult added = Run({"add-feed", Url("/f.xml"), "--no-discover"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // add-feed prints the new feed's id first, and stoi reads its leading digits.
    const int id = std::stoi(added.out);

    // Before the first check: the stored title is empty and the address is its own field.
    const QJsonArray before = Document(Run({"--json", "list-feeds"}));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].toObject()["title"].toString(), "");
    EXPECT_EQ(before[0].toObject()["xml_url"].toString(), Url("/f.xml"));

    const QJsonArray checked = Document(Run({"check", QString::number(id), "--json"}));
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0].toObject(),
              (QJsonObject{{"feed_id", id},
                           {"title", QString::fromUtf8("Caf\xC3\xA9 \"news\"")},
                           {"result", "1 new items"}}));

    const QJsonArray feeds = Document(Run({"--json", "list-feeds"}));
    // After the check, the listing adds the unread and items_total counts, both 1.
    EXPECT_EQ(feeds[0].toObject(),
              (QJsonObject{{"feed_id", id},
                           {"unread", 1},
                           {"items_total", 1},
                           {"title", QString::fromUtf8("Caf\xC3\xA9 \"news\"")},
                           {"xml_url", Url("/f.xml")}}));
    const QJsonArray items = Document(Run({"--json", "list-items", QString::number(id)}));
    ASSERT_EQ(items.size(), 1);
    const QJsonObject item = items[0].toObject();
    // QJsonObject returns its keys sorted, so this compares the set of fields, not the order in
    // which they were printed.
    EXPECT_EQ(item.keys(), (QStringList{"item_id", "read", "timestamp", "title"}));
    EXPECT_EQ(item["title"].toString(), "Tab\there, quote \" and \\ slash");
    // The pubDate "Wed, 05 Jan 2005 08:04:09 GMT" is stored and printed as "2005-01-05 08:04:09".
    EXPECT_EQ(item["timestamp"].toString(), "2005-01-05 08:04:09");
    // The default stays one tab-separated line per row, the tab inside a title a blank.
    EXPECT_THAT(Run({"list-items", QString::number(id)}).out,
                HasSubstr("\t0\tTab here, quote \" and \\ slash\n"));

    const QJsonArray hits = Document(Run({"--json", "search", "quote"}));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].toObject()["item_id"], item["item_id"]);
    EXPECT_EQ(hits[0].toObject()["feed_id"].toInt(), id);

    // Empty listings must still print a JSON array, here an empty one.
    for (const char* listing : {"list-bins", "list-folders", "list-links"})
        EXPECT_TRUE(Document(Run({"--json", listing})).isEmpty()) << listing;
    const QJsonArray groups = Document(Run({"--json", "list-groups"}));
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_TRUE(groups[0].toObject().contains("group_title"));
    // Commands that list nothing do not take it.
    EXPECT_EQ(Run({"--json", "add-group", "x"}).exitCode, 2);
}

// The database file is made read-only and its folder readable but not writable, so no side file
// can be created next to the database. m_out receives the export instead.
class CliReadOnlyTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        InitDatabase();
        {
            const auto db = Open();
            db->Execute("INSERT INTO items (feed_id, timestamp, title, description, item_color, "
                        "read) VALUES (1, '2026-02-02 10:00:00', 'Kept news', 'body', 0, 0)");
        }
        // Root may write anywhere but on a read-only medium, so the reader is another user; the
        // files are left readable to it.
        if (::geteuid() == 0) {
            // setpriv runs the program with a different real user and group id and no
            // supplementary groups.
            m_wrapper = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                         QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
            // If the wrapper cannot start the program at all, every test in the fixture is skipped
            // instead of failing.
            const CliResult probe = RunWithoutDatabase({"--version"});
            if (probe.exitCode != 0)
                GTEST_SKIP() << "the program cannot run as another user here: " << probe.err;
        }
        ASSERT_TRUE(m_out.isValid());
        // Sets every read, write and execute flag on m_out, so the other user can write the
        // exported file there.
        QFile::setPermissions(m_out.path(), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(DatabasePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ReadOther);
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    void TearDown() override {
        // Gives the owner full access to the folder again, so QTemporaryDir can delete its files
        // afterwards.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7700));
    }
    QTemporaryDir m_out;
};

// Commands that only read work on a database in a folder the user cannot write, and leave
// no side files of the write-ahead log there.
TEST_F(CliReadOnlyTest, ReadingCommandsReadAndLeaveNothingBehind) {
    // The seed feeds make the listing print at least one line.
    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr("\n"));
    const CliResult search = Run({"search", "kept"});
    EXPECT_EQ(search.exitCode, 0) << search.err;
    EXPECT_THAT(search.out, HasSubstr("\t1\t2026-02-02 10:00:00\tKept news\n"));
    const CliResult exported = Run({"export-opml", m_out.filePath("feeds.opml")});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_TRUE(QFile::exists(m_out.filePath("feeds.opml")));
    for (const QStringList& listing :
         {QStringList{"list-groups"}, QStringList{"list-items", "1"}, QStringList{"list-links"},
          QStringList{"list-folders"}, QStringList{"list-bins"}})
        EXPECT_EQ(Run(listing).exitCode, 0) << listing.join(' ').toStdString();
    // Only the database is left in the folder: there are no write-ahead log side files, and no
    // settings file either.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"c.rdb"});
    // A command that writes says why it cannot.
    const CliResult added = Run({"add-group", "x"});
    EXPECT_EQ(added.exitCode, 1);
    // A command that writes fails with 1 and names the read-only state on standard error.
    EXPECT_THAT(added.err, HasSubstr("read-only"));
}

} // namespace
