// Listing and saving an item's media files from the command line.
#include "cli/cli_fixture.h"
#include "store/enclosure_rows.h"
#include "store/schema.h"
#include "store/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Item 1 gets three media files: an image marked as thumbnail, an mp3 and a video with an empty
// type. Item 2 gets none, and an empty "saved" folder receives downloads.
class CliEnclosureTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        // The served path has a plain space, while the stored address below writes it as %20. The
        // download test expects the saved name "episode 1.mp3" with all 5000 bytes.
        m_server.Serve("/cast/episode 1.mp3", std::string(5000, 'a'), "audio/mpeg");
        m_server.Serve("/video", "video bytes", "video/mp4");
        TSQLiteDatabase db(DatabasePath().toStdString());
        PrepareDatabase(db);
        // Removes the items PrepareDatabase left, so the two rows inserted next are the only
        // items; the tests address them as items 1 and 2.
        db.Execute("DELETE FROM items");
        for (int i = 0; i < 2; ++i)
            db.Execute("INSERT INTO items (feed_id, timestamp, title, description, author, "
                       "item_color, read) VALUES (1, '2026-02-02 10:00:00', 'x', '', '', 0, 0)");
        const EnclosureFields files[] = {
            {Url("/cover.jpg").toStdString(), "image/jpeg", -1, -1, true},
            {Url("/cast/episode%201.mp3").toStdString(), "audio/mpeg", 5000, 61, false},
            {Url("/video").toStdString(), "", -1, -1, false},
        };
        // The stored order gives the positions 0, 1 and 2 that list-enclosures prints. /cover.jpg
        // is never served, and no test downloads position 0.
        StoreItemEnclosures(db, 1, files);
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("saved")));
    }
};

// Each line holds position, type, length, duration, thumbnail flag and address, separated by tabs.
// Unknown length and duration print as -1, and a missing type as an empty column.
TEST_F(CliEnclosureTest, ListsEveryFileNumberedAsDownloadCountsThem) {
    const CliResult list = Run({"list-enclosures", "1"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "0\timage/jpeg\t-1\t-1\t1\t" + Url("/cover.jpg").toStdString() +
                            "\n1\taudio/mpeg\t5000\t61\t0\t" +
                            Url("/cast/episode%201.mp3").toStdString() + "\n2\t\t-1\t-1\t0\t" +
                            Url("/video").toStdString() + "\n");

    const CliResult json = Run({"list-enclosures", "1", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("{\"position\": 1, \"type\": \"audio/mpeg\", \"length\": 5000, "
                                    "\"duration\": 61, \"thumbnail\": 0, \"url\": "));

    // An item without media lists nothing; a missing item is a failure.
    const CliResult none = Run({"list-enclosures", "2"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");
    // Item 9 does not exist, which is a failure (1) rather than a usage error (2).
    EXPECT_EQ(Run({"list-enclosures", "9"}).exitCode, 1);
}

// Without an index the first non-thumbnail file (position 1) is saved, and its path is printed on
// standard output.
TEST_F(CliEnclosureTest, SavesTheNthFileNamedAfterItsAddressAndNeverReplacesOne) {
    const QString folder = Path(QStringLiteral("saved"));
    const CliResult first = Run({"download-enclosure", "1", "--to", folder});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    const QString saved = QDir(folder).filePath(QStringLiteral("episode 1.mp3"));
    EXPECT_EQ(first.out, saved.toStdString() + "\n");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().size(), 5000);
    file.close();

    // The same file again: refused, and the first copy is left as it was.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Overwriting the saved copy with "mine" makes any replacement by the next run visible.
    file.write("mine");
    file.close();
    const CliResult again = Run({"download-enclosure", "1", "1", "--to", folder});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.err, HasSubstr("already exists"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");

    // An address whose path gives no name saves as "media".
    const CliResult second = Run({"download-enclosure", "1", "2", "--to", folder});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, QDir(folder).filePath(QStringLiteral("video")).toStdString() + "\n");
}

// Exit status 1 marks a run that could not do its work, and 2 marks arguments that are wrong. In
// every case nothing is printed on standard output.
TEST_F(CliEnclosureTest, FailuresAndUsageErrors) {
    const QString folder = Path(QStringLiteral("saved"));
    m_server.ServeStatus("/gone.mp3", 404);
    {
        TSQLiteDatabase db(DatabasePath().toStdString());
        const EnclosureFields gone[] = {{Url("/gone.mp3").toStdString(), "audio/mpeg", -1, -1}};
        // Item 2's only file answers 404, so downloading it must fail without leaving a file
        // behind, as the final check shows.
        StoreItemEnclosures(db, 2, gone);
    }
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"download-enclosure", "2", "--to", folder}, 1},          // the server says 404
        {{"download-enclosure", "1", "3", "--to", folder}, 1},     // no third file
        {{"download-enclosure", "9", "--to", folder}, 1},          // no such item
        {{"download-enclosure", "1", "--to", Path("missing")}, 1}, // no such folder
        {{"download-enclosure"}, 2},
        {{"download-enclosure", "1", "0"}, 2},
        {{"download-enclosure", "1", "1", "2"}, 2},
        {{"download-enclosure", "1", "--to"}, 2},
        {{"download-enclosure", "x"}, 2},
        {{"list-enclosures"}, 2},
        {{"list-enclosures", "-1"}, 2},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.status) << c.arguments.join(' ').toStdString() << result.err;
        EXPECT_EQ(result.out, "") << c.arguments.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("gone.mp3"))));
}

} // namespace
