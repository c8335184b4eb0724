#include "core/language.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The same table the English library is built from, so every entry can be checked against what
// the built library actually serves.
struct TableEntry {
    const char* key;
    const char* text;
};
constexpr TableEntry kEnglishTable[] = {
#include "../../lang/enu_strings.inc"
};

const QString kBinDir = QStringLiteral(NIMBREL_BIN_DIR);
const QString kEnglishLibrary = kBinDir + QStringLiteral("/lang/langenu.so");

void WriteFile(const QString& path, const QByteArray& bytes = "not a shared object") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

// Declared first so that, when the whole binary runs in one process, nothing has loaded a
// library yet; under CTest every case runs in a process of its own anyway.
TEST(Language, TranslateGivesTheKeyBeforeAnyLibraryIsLoaded) {
    if (IsLanguageLibraryLoaded()) {
        GTEST_SKIP() << "a library was loaded earlier in this process";
    }
    EXPECT_EQ(translate("LNG_OK"), QStringLiteral("LNG_OK"));
    EXPECT_EQ(translate(nullptr), QString());
}

TEST(Language, PathPrefersTheChosenLanguageAndFallsBackToEnglish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lang = dir.path() + QStringLiteral("/lang/");
    WriteFile(lang + QStringLiteral("langenu.so"));
    WriteFile(lang + QStringLiteral("langdeu.so"));
    // Reachable only if a code could climb out of lang/ through "lang/lang/..".
    QDir().mkpath(lang + QStringLiteral("lang"));
    WriteFile(lang + QStringLiteral("outside.so"));

    const struct {
        const char* code;
        const char* expectedFile;
    } cases[] = {
        {"DEU", "langdeu.so"},         {"deu", "langdeu.so"},  {"Deu", "langdeu.so"},
        {"ENU", "langenu.so"},         {"FRA", "langenu.so"},  {"", "langenu.so"},
        {"/../outside", "langenu.so"}, {"de u", "langenu.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageLibraryPath(dir.path(), QString::fromUtf8(c.code)),
                  lang + QString::fromUtf8(c.expectedFile))
            << "code \"" << c.code << "\"";
    }
}

// Installed, the libraries are compiled code and live apart from the texts and tips.
TEST(Language, AnInstalledProgramFindsItsLibrariesInThePrivateLibraryFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString files = dir.path() + QStringLiteral("/usr/share/nimbrel");
    QDir().mkpath(files + QStringLiteral("/lang/enu/tips"));
    const QString libraries = dir.path() + QStringLiteral("/usr/lib/nimbrel/lang/");
    WriteFile(libraries + QStringLiteral("langenu.so"));
    WriteFile(libraries + QStringLiteral("langdeu.so"));
    EXPECT_EQ(LanguageLibraryPath(files, QStringLiteral("DEU")),
              libraries + QStringLiteral("langdeu.so"));
    EXPECT_EQ(LanguageLibraryPath(files, QStringLiteral("ENU")),
              libraries + QStringLiteral("langenu.so"));
    // A library beside the files wins: a build tree or an unpacked folder.
    WriteFile(files + QStringLiteral("/lang/langenu.so"));
    EXPECT_EQ(LanguageLibraryPath(files, QStringLiteral("ENU")),
              files + QStringLiteral("/lang/langenu.so"));
}

TEST(Language, LoadFailsForMissingOrInvalidLibraries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LanguageLibrary library;
    EXPECT_FALSE(library.Load(dir.path() + QStringLiteral("/lang/langenu.so")));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.ErrorString().isEmpty());

    WriteFile(dir.path() + QStringLiteral("/lang/langenu.so"));
    EXPECT_FALSE(library.Load(dir.path() + QStringLiteral("/lang/langenu.so")));
    EXPECT_FALSE(library.IsLoaded());
    // An unloaded library answers like translate before start-up: with the key.
    EXPECT_EQ(library.Text("LNG_OK"), QStringLiteral("LNG_OK"));

    const bool loadedBefore = IsLanguageLibraryLoaded();
    EXPECT_FALSE(LoadLanguageLibrary(dir.path(), QStringLiteral("ENU")));
    EXPECT_EQ(IsLanguageLibraryLoaded(), loadedBefore);
}

TEST(Language, BuiltLibraryServesEveryTextOfTheTable) {
    LanguageLibrary library;
    ASSERT_TRUE(library.Load(kEnglishLibrary)) << library.ErrorString().toStdString();

    QSet<QString> keys;
    for (const auto& entry : kEnglishTable) {
        const QString key = QString::fromLatin1(entry.key);
        EXPECT_TRUE(key.startsWith(QStringLiteral("LNG_")) && key.size() > 4) << entry.key;
        EXPECT_FALSE(keys.contains(key)) << "duplicate " << entry.key;
        keys.insert(key);

        const QString text = library.Text(entry.key);
        EXPECT_FALSE(text.trimmed().isEmpty()) << entry.key;
        EXPECT_EQ(text, QString::fromUtf8(entry.text)) << entry.key;
    }
    // Interface texts are UTF-8: a Latin-1 decode would turn the sign into two characters.
    EXPECT_TRUE(library.Text("LNG_Copyright").contains(QChar(0x00A9)));
}

TEST(Language, UnknownAndNullKeys) {
    LanguageLibrary library;
    ASSERT_TRUE(library.Load(kEnglishLibrary));
    EXPECT_EQ(library.Lookup()("LNG_NoSuchKey"), nullptr);
    EXPECT_EQ(library.Lookup()(nullptr), nullptr);
    // Lookups compare whole keys: neither a prefix nor an extension of a real key matches.
    EXPECT_EQ(library.Lookup()("LNG_O"), nullptr);
    EXPECT_EQ(library.Lookup()("LNG_OKAY"), nullptr);
    EXPECT_EQ(library.Lookup()(""), nullptr);

    ASSERT_TRUE(LoadLanguageLibrary(kBinDir, QStringLiteral("ENU")));
    EXPECT_TRUE(IsLanguageLibraryLoaded());
    EXPECT_EQ(translate("LNG_Yes"), QStringLiteral("Yes"));
    EXPECT_EQ(translate("LNG_NoSuchKey"), QStringLiteral("LNG_NoSuchKey"));
    EXPECT_EQ(translate(nullptr), QString());
}

TEST(Language, FormatTextsKeepTheirPlaceholders) {
    ASSERT_TRUE(LoadLanguageLibrary(kBinDir, QStringLiteral("ENU")));
    const struct {
        const char* key;
        int arguments;
    } cases[] = {
        {"LNG_DownloadXMLThread_Downloading", 3},
        {"LNG_ParseXMLThread_Parsing", 3},
        {"LNG_MainForm_SearchProcess_SearchingForProgress", 3},
        {"LNG_ParseItemToFoldersThread_Processing", 1},
    };
    const QStringList values = {QStringLiteral("<one>"), QStringLiteral("<two>"),
                                QStringLiteral("<three>")};
    for (const auto& c : cases) {
        const QString format = translate(c.key);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(format.contains(QStringLiteral("%") + QString::number(n)), n <= c.arguments)
                << c.key << " %" << n;
        }
        QString filled = format;
        filled =
            c.arguments == 1 ? filled.arg(values[0]) : filled.arg(values[0], values[1], values[2]);
        for (int n = 0; n < c.arguments; ++n) {
            EXPECT_TRUE(filled.contains(values[n])) << c.key << ": " << filled.toStdString();
        }
    }
}

// A key typed wrongly in a caller would otherwise only show up as a raw key on screen.
TEST(Language, EveryKeyTheSourcesNameHasAText) {
    ASSERT_TRUE(LoadLanguageLibrary(kBinDir, QStringLiteral("ENU")));
    // Cleaned rather than resolved, since the test data folder need not exist.
    const QString sourceDir = QDir::cleanPath(QStringLiteral(NIMBREL_TEST_DATA_DIR "/../../src"));
    ASSERT_TRUE(QDir(sourceDir).exists());
    static const QRegularExpression keyLiteral(QStringLiteral("\"(LNG_[A-Za-z0-9_]+)\""));

    QDirIterator it(sourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (const auto& match : keyLiteral.globalMatch(source)) {
            const QString key = match.captured(1);
            // A literal ending in "_" may be the stem of a key built at run time.
            if (translate(key.toLatin1().constData()) == key && !key.endsWith(QLatin1Char('_'))) {
                ADD_FAILURE() << key.toStdString() << " in " << path.toStdString();
            }
        }
    }
}

TEST(Language, TwoThreadsTranslateAtTheSameTime) {
    ASSERT_TRUE(LoadLanguageLibrary(kBinDir, QStringLiteral("ENU")));
    std::atomic<int> mismatches{0};
    const auto worker = [&mismatches] {
        for (int round = 0; round < 50; ++round) {
            for (const auto& entry : kEnglishTable) {
                if (translate(entry.key) != QString::fromUtf8(entry.text)) {
                    ++mismatches;
                }
            }
        }
    };
    std::thread first(worker);
    std::thread second(worker);
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
}
