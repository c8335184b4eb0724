/*
 * Checks how interface languages are found and chosen. AvailableInterfaceLanguages lists the
 * language libraries under a program folder's lang directory, English first.
 * AvailableHelpLanguages keeps those that also have tips. LanguageCodeOf, LocaleForLanguage and
 * FirstStartLanguage map between desktop locales and three-letter codes. The first test reads the
 * libraries built beside the tests; the second copies some of them into a temporary folder.
 */
#include "core/interface_languages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The build must define this macro as the folder holding the built lang libraries, which the first
// two tests read and copy.
const QString kBinDir = QStringLiteral(NIMBREL_BIN_DIR);

// Reduces a language list to its codes in order, so that whole lists compare with one EXPECT_EQ.
QStringList Codes(const std::vector<InterfaceLanguage>& languages) {
    QStringList codes;
    for (const InterfaceLanguage& language : languages)
        codes << language.code;
    return codes;
}

} // namespace

// Each library reports its name in its own language. German is always checked; the other languages
// are checked only when a library named lang plus the lowercase code plus .so exists.
TEST(InterfaceLanguages, TheBuiltLibrariesAreListedByTheirOwnNamesEnglishFirst) {
    const std::vector<InterfaceLanguage> languages = AvailableInterfaceLanguages(kBinDir);
    ASSERT_GE(languages.size(), 2U);
    EXPECT_EQ(languages.front().code, "ENU");
    EXPECT_EQ(languages.front().name, "English");
    // Returns the name for a code, or an empty string when the code is not listed. A missing
    // language then fails as a mismatch instead of dereferencing end().
    const auto named = [&](const char* code) {
        const auto found = std::find_if(languages.begin(), languages.end(),
                                        [&](const InterfaceLanguage& l) { return l.code == code; });
        return found != languages.end() ? found->name : QString();
    };
    EXPECT_EQ(named("DEU"), QStringLiteral("Deutsch"));
    for (const auto& [code, name] :
         {std::pair{"FRA", "Français"}, std::pair{"ESP", "Español"}, std::pair{"RUS", "Русский"},
          std::pair{"CHS", "中文（简体）"}}) {
        if (QFile::exists(kBinDir + "/lang/lang" + QString::fromLatin1(code).toLower() + ".so"))
            EXPECT_EQ(named(code), QString::fromUtf8(name)) << code;
    }
    // Every language shipped here has its own tips, so the help choice lists them all.
    EXPECT_EQ(Codes(AvailableHelpLanguages(kBinDir, languages)), Codes(languages));
}

// Of the four files, only the two real libraries with well-formed names are listed: not the file
// with non-library content, nor the copy named outside the lang code pattern. English stays among
// the help languages without a tips folder, while German drops out once its tips are removed. A
// missing folder gives an empty list.
TEST(InterfaceLanguages, FilesThatAreNoLanguageLibraryAreLeftOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("lang/deu/tips"));
    ASSERT_TRUE(QFile::copy(kBinDir + "/lang/langenu.so", dir.filePath("lang/langenu.so")));
    ASSERT_TRUE(QFile::copy(kBinDir + "/lang/langdeu.so", dir.filePath("lang/langdeu.so")));
    QFile broken(dir.filePath("lang/langxyz.so"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    // Named like a library but outside the pattern the program loads.
    ASSERT_TRUE(QFile::copy(kBinDir + "/lang/langdeu.so", dir.filePath("lang/lang-de.so")));

    const std::vector<InterfaceLanguage> languages = AvailableInterfaceLanguages(dir.path());
    EXPECT_EQ(Codes(languages), QStringList({"ENU", "DEU"}));
    QDir(dir.filePath("lang/deu")).removeRecursively();
    EXPECT_EQ(Codes(AvailableHelpLanguages(dir.path(), languages)), QStringList({"ENU"}));
    EXPECT_TRUE(AvailableInterfaceLanguages(dir.filePath("nowhere")).empty());
}

// The region is ignored except for Chinese, where zh_TW gives CHT. Languages that do not ship, and
// the C locale, give an empty code.
TEST(InterfaceLanguages, DesktopLocalesMapToCodesAndBack) {
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {
        {"de_DE", "DEU"}, {"de_AT", "DEU"}, {"fr_CA", "FRA"}, {"es_MX", "ESP"},
        {"ru_RU", "RUS"}, {"zh_CN", "CHS"}, {"zh_SG", "CHS"}, {"zh_TW", "CHT"},
        {"en_GB", "ENU"}, {"pt_BR", ""},    {"C", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageCodeOf(QLocale(QString::fromLatin1(c.locale))), c.code) << c.locale;

    // The desktop's own formats when it speaks the language, else the language's main ones.
    EXPECT_EQ(LocaleForLanguage("DEU", QLocale("de_AT")).name(), "de_AT");
    // A desktop in another language gets the language's main locale. For ENU with C and for an
    // unknown code, the desktop locale is kept.
    EXPECT_EQ(LocaleForLanguage("DEU", QLocale("en_GB")).name(), "de_DE");
    EXPECT_EQ(LocaleForLanguage("CHS", QLocale("zh_TW")).name(), "zh_CN");
    EXPECT_EQ(LocaleForLanguage("RUS", QLocale("C")).name(), "ru_RU");
    EXPECT_EQ(LocaleForLanguage("ENU", QLocale("C")).name(), "C");
    EXPECT_EQ(LocaleForLanguage("XYZ", QLocale("fr_FR")).name(), "fr_FR");
}

// English is the fallback whenever the desktop's language is not among the shipped ones, even when
// the list is empty.
TEST(InterfaceLanguages, AFirstStartSpeaksTheDesktopsLanguageWhenItShips) {
    const std::vector<InterfaceLanguage> shipped = {{"ENU", "English"}, {"DEU", "Deutsch"}};
    EXPECT_EQ(FirstStartLanguage(shipped, QLocale("de_CH")), "DEU");
    EXPECT_EQ(FirstStartLanguage(shipped, QLocale("ru_RU")), "ENU");
    EXPECT_EQ(FirstStartLanguage(shipped, QLocale("C")), "ENU");
    EXPECT_EQ(FirstStartLanguage({}, QLocale("de_DE")), "ENU");
}
