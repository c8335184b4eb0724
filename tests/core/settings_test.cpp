/*
 * Checks that settings read from and saved to a QSettings file in a temporary folder come back as
 * written, that bad stored values are replaced, and that an autostart desktop entry follows the
 * run-at-start setting. Each Store() call opens the same file anew, so tests close one store in an
 * inner block before reopening, and the second store then sees what the first left on disk.
 * ReadSettings writes defaults and the autostart entry unless given read-only access. SaveSettings
 * writes values but leaves the first-run marker to ReadSettings.
 */
#include "core/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// Keys as the settings file stores them, used as written so the tests can inspect the file
// directly and not only through ReadSettings.
const QString kFirstRun = "5075C03186A94E1FB9C683EF49066B6C";
const QString kDatabase = "DF30C27C7F534D8B2C5D2DF7AC25D96E";
const QString kInterfaceLanguage = "D7426DA33C8E1E1649772A9F46FC14F5";
const QString kHelpLanguage = "64EB73A816D05E75620138F814A3ED9D";
const QString kRunAtStart = "7204FD59D0B4DC65000AF472578125A1";
const QString kProxyHost = "2917BD72E936A66ED9000A9178F4B833";
const QString kProxyPort = "13F7F415EDC8156A47FFE24E4AFC3ADA";
const QString kSoundPath = "2A89CC8C4925F07833C84D4690B48C01";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Returns a new store on every call; an earlier one must be destroyed first for its writes to
    // reach the file this one reads.
    std::unique_ptr<QSettings> Store() const { return OpenSettingsFile(m_dir.filePath("s.ini")); }
    AutostartEntry Autostart() const {
        // The entry stays inside the temporary folder, and the program path holds a space so the
        // Exec line has to quote it.
        return {m_dir.filePath("autostart/nimbrel.desktop"), "/opt/My Apps/nimbrel"};
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingsTest, CleanProfileWritesMarkerAndNumericDefaultsOnly) {
    {
        const auto store = Store();
        const ProgramSettings read = ReadSettings(*store, std::nullopt);
        EXPECT_TRUE(read.firstRun);
        ProgramSettings expected;
        expected.firstRun = true;
        EXPECT_EQ(read, expected);
    }
    const auto store = Store();
    QStringList keys = store->allKeys();
    // Marker + values 5 to 15, 17, 18, 20 to 25; the five texts wait for the exit.
    EXPECT_EQ(keys.size(), 1 + 11 + 2 + 6);
    for (const QString& text :
         {kDatabase, kInterfaceLanguage, kHelpLanguage, kProxyHost, kSoundPath})
        EXPECT_FALSE(keys.contains(text)) << text.toStdString();
    // Reading a clean profile stores the marker as "0", which is why the last read of this test
    // reports no first run.
    EXPECT_EQ(store->value(kFirstRun).toString(), "0");
    EXPECT_EQ(store->value(kProxyPort).toString(), "3128");
    EXPECT_EQ(store->value(kRunAtStart).toString(), "1");

    // The next start is not the first one.
    EXPECT_FALSE(ReadSettings(*store, std::nullopt).firstRun);
}

TEST_F(SettingsTest, MalformedNumbersAreReplacedAndLanguagesFallBack) {
    {
        const auto store = Store();
        store->setValue(kProxyPort, "not a port");
        store->setValue(kRunAtStart, "maybe");
        store->setValue(kInterfaceLanguage, "");
        // The marker is already 0, so the read below is not a first run.
        store->setValue(kFirstRun, 0);
    }
    const auto store = Store();
    const ProgramSettings read = ReadSettings(*store, std::nullopt);
    EXPECT_EQ(read.proxyPort, 3128);
    EXPECT_TRUE(read.runAtStart);
    EXPECT_FALSE(read.firstRun);
    EXPECT_EQ(read.interfaceLanguage, "ENU");
    // A malformed number is rewritten on read, whereas the empty language stays empty until
    // SaveSettings writes the fallback.
    EXPECT_EQ(store->value(kProxyPort).toString(), "3128");
    EXPECT_EQ(store->value(kInterfaceLanguage).toString(), ""); // written only at exit

    ASSERT_TRUE(SaveSettings(*store, read, std::nullopt));
    EXPECT_EQ(Store()->value(kInterfaceLanguage).toString(), "ENU");
}

TEST_F(SettingsTest, SaveThenReadGivesTheSameValuesButNeverWritesTheMarker) {
    ProgramSettings edited;
    edited.databasePath = "/home/u/news.rdb";
    edited.proxyHost = "proxy.local";
    edited.proxyPort = 8080;
    edited.windowMaximised = false;
    edited.windowWidth = 1024;
    edited.useProgramProxy = true;
    edited.nextTip = 7;
    edited.firstRun = true;
    {
        const auto store = Store();
        ASSERT_TRUE(SaveSettings(*store, edited, std::nullopt));
        // firstRun was true in the saved values, yet no marker is written; setting it to 0 here
        // lets the read-back compare equal with firstRun false.
        EXPECT_FALSE(store->contains(kFirstRun));
        store->setValue(kFirstRun, 0);
    }
    const auto store = Store();
    ProgramSettings expected = edited;
    expected.firstRun = false;
    EXPECT_EQ(ReadSettings(*store, std::nullopt), expected);
}

TEST_F(SettingsTest, ReadOnlyAccessWritesNothing) {
    const auto store = Store();
    const ProgramSettings read = ReadSettings(*store, Autostart(), SettingsAccess::ReadOnly);
    EXPECT_TRUE(read.firstRun);
    EXPECT_TRUE(store->allKeys().isEmpty());
    EXPECT_FALSE(QFile::exists(Autostart().entryPath));
}

// The first read finds no marker and writes no entry; the second, no longer a first run, creates
// it from the run-at-start default, which is on.
TEST_F(SettingsTest, AutostartEntryFollowsTheSetting) {
    const AutostartEntry autostart = Autostart();
    {
        // The first run leaves the entry to the first-start question.
        const auto store = Store();
        (void)ReadSettings(*store, autostart);
        EXPECT_FALSE(QFile::exists(autostart.entryPath));
    }
    {
        const auto store = Store();
        (void)ReadSettings(*store, autostart);
    }
    QFile entry(autostart.entryPath);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_THAT(entry.readAll().toStdString(),
                HasSubstr("\nExec=\"/opt/My Apps/nimbrel\" --autostart\n"));
    entry.close();

    ProgramSettings off;
    off.runAtStart = false;
    const auto store = Store();
    // Saving with run-at-start off deletes the entry, and the following read keeps it deleted
    // because it now finds the stored off value.
    SaveSettings(*store, off, autostart);
    EXPECT_FALSE(QFile::exists(autostart.entryPath));
    (void)ReadSettings(*store, autostart);
    EXPECT_FALSE(QFile::exists(autostart.entryPath));
}

// A path is data: nothing in it may end the quoted argument or expand in the desktop's shell
// rules.
TEST(AutostartEntryText, QuotesAndEscapesThePath) {
    // In these raw strings a quote, dollar, backquote or backslash gets a backslash that is itself
    // doubled, and a percent sign is doubled.
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/usr/bin/nimbrel", R"(Exec="/usr/bin/nimbrel" --autostart)"},
        {R"(/a "b"/c)", R"(Exec="/a \\"b\\"/c" --autostart)"},
        {"/a/$HOME/`id`", R"(Exec="/a/\\$HOME/\\`id\\`" --autostart)"},
        {"/a/100%/n", R"(Exec="/a/100%%/n" --autostart)"},
        {R"(/a\b)", R"(Exec="/a\\\\b" --autostart)"},
        {"/a\nX-Evil=1", R"(Exec="/a\nX-Evil=1" --autostart)"},
    };
    for (const auto& c : cases) {
        // Splitting on line breaks makes each case match a whole line, so the newline case passes
        // only if the newline is written as backslash and n, not as a second line.
        const QStringList lines = AutostartEntryText(c.path).split('\n');
        EXPECT_TRUE(lines.contains(c.exec))
            << c.path.toStdString() << " gave " << AutostartEntryText(c.path).toStdString();
        EXPECT_FALSE(lines.contains("X-Evil=1"));
    }
}

} // namespace
