/*
 * Maps interface language codes as the settings store them ("DEU") to Qt locales, and finds which
 * languages are installed. kCodes is the single table behind this: Find reads it by code,
 * LanguageCodeOf reads it by locale, and LocaleForLanguage and FirstStartLanguage build on both.
 * AvailableInterfaceLanguages loads each library in the language folder to read its own name.
 * AvailableHelpLanguages then narrows that list by the tips folders present.
 */
#include "core/interface_languages.h"

#include "core/language.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// English is the fallback throughout: it is listed first, always offered for help, and chosen when
// the desktop's language is not available.
const QString kEnglish = QStringLiteral("ENU");

// A row of kCodes, tying a stored code to the locale it stands for.
struct CodedLanguage {
    const char* code;
    QLocale::Language language;
    QLocale::Script script; // AnyScript: every script of the language
    // The territory LocaleForLanguage uses when the desktop does not speak the language.
    QLocale::Territory mainTerritory;
};

// The codes follow the three-letter abbreviations the settings have always stored.
constexpr std::array<CodedLanguage, 7> kCodes{{
    {"ENU", QLocale::English, QLocale::AnyScript, QLocale::UnitedStates},
    {"DEU", QLocale::German, QLocale::AnyScript, QLocale::Germany},
    {"FRA", QLocale::French, QLocale::AnyScript, QLocale::France},
    {"ESP", QLocale::Spanish, QLocale::AnyScript, QLocale::Spain},
    {"RUS", QLocale::Russian, QLocale::AnyScript, QLocale::Russia},
    {"CHS", QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China},
    {"CHT", QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan},
}};

// Case-insensitive, so "deu" finds the "DEU" row. An unknown code gives null.
const CodedLanguage* Find(const QString& code) {
    const auto found = std::find_if(kCodes.begin(), kCodes.end(), [&](const CodedLanguage& c) {
        return code.compare(QLatin1String(c.code), Qt::CaseInsensitive) == 0;
    });
    return found != kCodes.end() ? &*found : nullptr;
}

// Chinese needs the script to tell "CHS" from "CHT"; a Chinese locale in any other script matches
// neither row.
bool Speaks(const QLocale& locale, const CodedLanguage& coded) {
    return locale.language() == coded.language &&
           (coded.script == QLocale::AnyScript || locale.script() == coded.script);
}

} // namespace

std::vector<InterfaceLanguage> AvailableInterfaceLanguages(const QString& filesDir) {
    // The glob only preselects files. The pattern also demands a lower-case code, so "langdeu.so"
    // gives "DEU" while "langDEU.so" and "lang.so" are skipped.
    static const QRegularExpression fileName(QStringLiteral("\\Alang([a-z0-9]+)\\.so\\z"));
    std::vector<InterfaceLanguage> found;
    const QDir langDir(LanguageLibraryDir(filesDir));
    for (const QString& name : langDir.entryList({QStringLiteral("lang*.so")}, QDir::Files)) {
        const auto match = fileName.match(name);
        if (!match.hasMatch())
            continue;
        LanguageLibrary library;
        if (!library.Load(langDir.filePath(name)))
            continue;
        const QString own = library.Text("LNG_LanguageName");
        // The lookup gives back the key itself when the library has no text for it, so that result
        // means the library names no language.
        if (own == QLatin1String("LNG_LanguageName") || own.trimmed().isEmpty())
            continue;
        found.push_back({match.captured(1).toUpper(), own});
    }
    std::sort(found.begin(), found.end(),
              [](const InterfaceLanguage& a, const InterfaceLanguage& b) {
                  // When exactly one of the two is English, it sorts first; otherwise the names
                  // decide, in the locale's collation.
                  if ((a.code == kEnglish) != (b.code == kEnglish))
                      return a.code == kEnglish;
                  return QString::localeAwareCompare(a.name, b.name) < 0;
              });
    return found;
}

std::vector<InterfaceLanguage>
AvailableHelpLanguages(const QString& filesDir, const std::vector<InterfaceLanguage>& languages) {
    std::vector<InterfaceLanguage> help;
    for (const InterfaceLanguage& language : languages) {
        // The code is lower-cased for the folder name: "DEU" looks in lang/deu/tips directly under
        // filesDir, not under the library folder. The order of `languages` is kept.
        const QString tips =
            filesDir + QStringLiteral("/lang/") + language.code.toLower() + QStringLiteral("/tips");
        if (language.code == kEnglish || QFileInfo(tips).isDir())
            help.push_back(language);
    }
    return help;
}

QString LanguageCodeOf(const QLocale& locale) {
    for (const CodedLanguage& coded : kCodes) {
        if (Speaks(locale, coded))
            return QLatin1String(coded.code);
    }
    return {};
}

QLocale LocaleForLanguage(const QString& code, const QLocale& desktop) {
    const CodedLanguage* coded = Find(code);
    // An Austrian German desktop with "DEU" keeps its own locale; a US English desktop with "DEU"
    // gets German for Germany.
    if (coded == nullptr || Speaks(desktop, *coded))
        return desktop;
    // The plain "C" locale of a bare session already formats the English way.
    if (desktop.language() == QLocale::C && coded->language == QLocale::English)
        return desktop;
    return QLocale(coded->language, coded->script, coded->mainTerritory);
}

QString FirstStartLanguage(const std::vector<InterfaceLanguage>& languages,
                           const QLocale& desktop) {
    // A desktop language with no row in kCodes gives an empty code, which matches no listed
    // language, so English is picked.
    const QString wanted = LanguageCodeOf(desktop);
    const bool available =
        std::any_of(languages.begin(), languages.end(),
                    [&](const InterfaceLanguage& l) { return l.code == wanted; });
    // English is returned even when no English library is among `languages`.
    return available ? wanted : kEnglish;
}
