/*
 * Picks the interface and help language on a first start, and makes the process follow a
 * language's locale and Qt's own shipped translation. ChooseFirstStartLanguage only changes
 * `settings`; ApplyInterfaceLocale changes the default locale and the application's installed
 * translator.
 */
#include "app/interface_locale.h"

#include "core/interface_languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

void ChooseFirstStartLanguage(ProgramSettings& settings, const QString& filesDir) {
    // Only a first start still on the built-in English is changed.
    if (!settings.firstRun || settings.interfaceLanguage != QLatin1String("ENU"))
        return;
    const std::vector<InterfaceLanguage> languages = AvailableInterfaceLanguages(filesDir);
    settings.interfaceLanguage = FirstStartLanguage(languages, QLocale::system());
    // The help follows only when a help library exists for the chosen language; otherwise the help
    // language stays as it was.
    const std::vector<InterfaceLanguage> help = AvailableHelpLanguages(filesDir, languages);
    if (std::any_of(help.begin(), help.end(), [&](const InterfaceLanguage& language) {
            return language.code == settings.interfaceLanguage;
        }))
        settings.helpLanguage = settings.interfaceLanguage;
}

void ApplyInterfaceLocale(const QString& code) {
    const QLocale locale = LocaleForLanguage(code, QLocale::system());
    QLocale::setDefault(locale);
    // Owned by the application; a later call replaces the translation an earlier one installed.
    const QString name = QStringLiteral("QtOwnTexts");
    if (auto* earlier = QCoreApplication::instance()->findChild<QTranslator*>(
            name, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(earlier);
        earlier->deleteLater();
        // The name is cleared because the old translator lives on as a child until deleteLater
        // runs, and a later call must not find it again.
        earlier->setObjectName(QString());
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    translator->setObjectName(name);
    // Without a qtbase translation for the locale, or when installing fails, the translator is
    // thrown away and Qt's own texts stay untranslated.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator))
        translator->deleteLater();
}
