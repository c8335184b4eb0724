#pragma once

#include <QLocale>
#include <QString>

#include <vector>

/// One interface language the program can show: its code as the settings store it ("DEU")
/// and its name in itself ("Deutsch"), as its own library gives it.
struct InterfaceLanguage {
    QString code;
    QString name;
};

/// The language libraries where the program loads them from (`LanguageLibraryDir` of
/// `filesDir`; "lang<code>.so" exporting the lookup), English first and the others by name. A file that does not load or names no language is left out.
[[nodiscard]] std::vector<InterfaceLanguage> AvailableInterfaceLanguages(const QString& filesDir);

/// Those of `languages` with tips of their own in `filesDir`/lang/<code>/tips, English always:
/// the help language chooses the tips, and the help pages are English in every language.
[[nodiscard]] std::vector<InterfaceLanguage>
AvailableHelpLanguages(const QString& filesDir, const std::vector<InterfaceLanguage>& languages);

/// The code of the language `locale` speaks ("DEU" for any German locale, "CHS" for Chinese in
/// simplified characters), or an empty text for a language without a code here.
[[nodiscard]] QString LanguageCodeOf(const QLocale& locale);

/// The locale dates and numbers follow under interface language `code`: the desktop's own
/// when it speaks that language (so an Austrian desktop keeps its own formats), else the
/// language's main locale. An unknown code gives the desktop's locale.
[[nodiscard]] QLocale LocaleForLanguage(const QString& code, const QLocale& desktop);

/// The interface language a first start picks: the desktop's when a library for it is among
/// `languages`, else English ("ENU").
[[nodiscard]] QString FirstStartLanguage(const std::vector<InterfaceLanguage>& languages,
                                         const QLocale& desktop);
