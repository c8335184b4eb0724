// OPML and RSS files through the command line.
#include "cli/cli_fixture.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Each test starts from a database made by init, so the seed feeds are present.
class CliExchangeTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        InitDatabase();
    }
    // Lets tests pass plain string literals, which are read as Latin-1.
    QString Path(const char* name) const { return CliFixture::Path(QString::fromLatin1(name)); }
};

// NIMBREL_TEST_DATA_DIR is set by the build, so the path is absolute.
const QString kNested = QStringLiteral(NIMBREL_TEST_DATA_DIR "/opml/nested.opml");

TEST_F(CliExchangeTest, OpmlImportWithAndWithoutFolderGroupsThenExport) {
    const CliResult grouped = Run({"import-opml", kNested});
    ASSERT_EQ(grouped.exitCode, 0) << grouped.err;
    EXPECT_THAT(grouped.out, HasSubstr("5 feeds added, 0 already subscribed, 2 groups created"));

    // A second database imports the same list flat into the group "News", so no groups are
    // created.
    const CliResult flat =
        Run({"import-opml", kNested, "--group", "News", "--no-folders-as-groups"}, "flat.rdb");
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    EXPECT_THAT(flat.out, HasSubstr("5 feeds added, 0 already subscribed, 0 groups created"));

    // The export is taken from the default database, which kept the folders, so the "Winter"
    // folder comes out as an outline and the reimport into a third database restores all five
    // feeds.
    const CliResult exported = Run({"export-opml", Path("out.opml")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    QFile written(Path("out.opml"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_THAT(written.readAll().toStdString(),
                HasSubstr("<outline text=\"Winter\" title=\"Winter\">"));
    const CliResult again = Run({"import-opml", Path("out.opml")}, "again.rdb");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("5 feeds added"));
    // A title with non-ASCII UTF-8 bytes survives the export and the reimport unchanged.
    EXPECT_THAT(Run({"list-feeds"}, "again.rdb").out, HasSubstr("Ski caf\xC3\xA9"));
}

// Without --feed, import-rss creates a feed titled after the channel and stores the file's items
// in it.
TEST_F(CliExchangeTest, RssExportAndImportWithoutAFeedMakesAFeedOfTheFile) {
    QFile feed(Path("in.xml"));
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write("<rss version=\"2.0\"><channel><title>Archive</title>"
               "<item><title>June</title><pubDate>Fri, 09 Jun 2006 15:30:00 GMT</pubDate></item>"
               "<item><title>July</title><pubDate>Sun, 09 Jul 2006 15:30:00 GMT</pubDate></item>"
               "</channel></rss>");
    feed.close();
    const CliResult imported = Run({"import-rss", Path("in.xml")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_THAT(imported.out, HasSubstr("2 new items, 0 already present"));
    // The summary starts with "feed ", five characters, followed by the id and a colon. For "feed
    // 16: 2 new items…", substr(5, 7 - 5) gives "16".
    const std::string id = imported.out.substr(5, imported.out.find(':') - 5);
    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr("Archive"));
    // The same file again lands in the same feed and stores nothing twice.
    EXPECT_THAT(Run({"import-rss", Path("in.xml")}).out,
                HasSubstr("feed " + id + ": 0 new items, 2 already present"));

    // Only the June item falls between --from and --to, so one item is written.
    const CliResult june = Run({"export-rss", QString::fromStdString(id), Path("june.xml"),
                                "--from", "2006-06-01", "--to", "2006-06-30"});
    ASSERT_EQ(june.exitCode, 0) << june.err;
    EXPECT_THAT(june.out, HasSubstr("1 items written"));
}

// Files that cannot be used exit with 1, and malformed command lines exit with 2.
TEST_F(CliExchangeTest, BadFilesFailAndBadArgumentsAreUsageErrors) {
    QFile text(Path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some notes\n");
    text.close();
    const CliResult notOpml = Run({"import-opml", Path("notes.txt")});
    EXPECT_EQ(notOpml.exitCode, 1);
    EXPECT_THAT(notOpml.err, HasSubstr("not a well-formed XML document"));
    const CliResult notFeed = Run({"import-rss", Path("notes.txt")});
    EXPECT_EQ(notFeed.exitCode, 1);
    // A failed import-rss must not leave a feed named after the file.
    EXPECT_THAT(Run({"list-feeds"}).out, ::testing::Not(HasSubstr("notes.txt")));
    // Feed 4242 does not exist in the initialised database, so both the import into it and the
    // export from it fail.
    EXPECT_EQ(Run({"import-rss", Path("notes.txt"), "--feed", "4242"}).exitCode, 1);
    EXPECT_EQ(Run({"export-rss", "4242", Path("x.xml")}).exitCode, 1);
    EXPECT_EQ(Run({"export-opml", Path("no such folder/x.opml")}).exitCode, 1);

    // Among the usage errors, --from without --to is refused, dates not written as YYYY-MM-DD are
    // refused, and an option missing its value is refused.
    for (const QStringList& usage :
         {QStringList{"import-opml"}, QStringList{"import-opml", kNested, "--bogus"},
          QStringList{"export-opml"}, QStringList{"export-rss", "1"},
          QStringList{"export-rss", "x", "f.xml"},
          QStringList{"export-rss", "1", "f.xml", "--from", "2006-06-01"},
          QStringList{"export-rss", "1", "f.xml", "--from", "June", "--to", "July"},
          QStringList{"import-rss"}, QStringList{"import-rss", "f.xml", "--feed"}})
        EXPECT_EQ(Run(usage).exitCode, 2) << usage.join(' ').toStdString();
}

// A feed made from a file has nothing to fetch: no check queues it, and one asked for says so.
TEST_F(CliExchangeTest, AFeedMadeFromAFileIsNeverChecked) {
    {
        const auto db = Open();
        // After this, the imported feed is the only feed, so check and check-all have nothing to
        // fetch and print nothing.
        db->Execute("DELETE FROM feeds"); // the seed feeds are on the internet
    }
    QFile feed(Path("in.xml"));
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write("<rss version=\"2.0\"><channel><title>Archive</title><item><title>June</title>"
               "</item></channel></rss>");
    feed.close();
    const CliResult imported = Run({"import-rss", Path("in.xml")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const QString id = QString::fromStdString(imported.out.substr(5, imported.out.find(':') - 5));

    for (const QStringList& check : {QStringList{"check"}, QStringList{"check-all"}}) {
        const CliResult result = Run(check);
        EXPECT_EQ(result.exitCode, 0) << check.join(' ').toStdString() << result.err;
        EXPECT_EQ(result.out, "") << check.join(' ').toStdString();
    }
    // Asking for that feed by id exits with 1 and prints the reason on standard output, next to
    // the id and title.
    const CliResult asked = Run({"check", id});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_THAT(asked.out, HasSubstr(id.toStdString() + "\tArchive\tnot checked: made from an "
                                                        "imported file"));
}

// Lists from elsewhere carry addresses no feed can have: those are left out and named.
TEST_F(CliExchangeTest, OpmlOutlinesThatAreNotWebFeedsAreLeftOutAndNamed) {
    QFile opml(Path("mixed.opml"));
    ASSERT_TRUE(opml.open(QIODevice::WriteOnly));
    opml.write("<opml version=\"2.0\"><body>"
               "<outline text=\"Good\" type=\"rss\" xmlUrl=\"feed://example.org/good.xml\"/>"
               "<outline text=\"Script\" type=\"rss\" xmlUrl=\"javascript:alert(1)\"/>"
               "<outline text=\"Local\" type=\"rss\" xmlUrl=\"file:///etc/passwd\"/>"
               "</body></opml>");
    opml.close();
    const CliResult result = Run({"import-opml", Path("mixed.opml")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("1 feeds added, 0 already subscribed, 0 groups created, 2 "
                                      "refused (not http or https)"));
    EXPECT_THAT(result.err, HasSubstr("left out \"Script\": \"javascript:alert(1)\" uses "
                                      "javascript:"));
    EXPECT_THAT(result.err, HasSubstr("left out \"Local\""));
    EXPECT_THAT(Run({"list-feeds"}).out, HasSubstr("\tGood\n"));
    EXPECT_EQ(Open()
                  ->Query("SELECT count(*) FROM feeds WHERE xml_url='http://example.org/good.xml'")
                  .IntegerField(0),
              1);
}

} // namespace
