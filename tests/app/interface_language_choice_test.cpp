// The language choice of the program properties lists the libraries beside the program by
// their own names and stores the chosen one's code; Qt's own texts and the dates follow the
// interface language from the start.
#include "app/interface_locale.h"
#include "app/main_form.h"
#include "app/program_properties_form.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/modal_helpers.h"
#include "ui_text/ui/main_window_actions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TMainForm> StartIn(QTemporaryDir& dir, const char* language) {
    const QString database = dir.filePath("news.rdb");
    {
        TSQLiteDatabase db(database.toStdString());
        PrepareDatabase(db);
    }
    const auto store = OpenSettingsFile(dir.filePath("settings.ini"));
    store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
    store->setValue("D7426DA33C8E1E1649772A9F46FC14F5", QString::fromLatin1(language));
    store->setValue("5075C03186A94E1FB9C683EF49066B6C", 0); // not the first start
    store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
    store->setValue("7C1F6E506B845AFA8173F4BE6A65FB18", 0); // no tip at start
    store->sync();
    auto form = std::make_unique<TMainForm>(MainFormEnvironment{
        QStringLiteral(NIMBREL_BIN_DIR),
        [&dir] { return OpenSettingsFile(dir.filePath("settings.ini")); }, std::nullopt});
    EXPECT_TRUE(form->Start());
    return form;
}

} // namespace

TEST(InterfaceLanguageChoice, PropertiesListTheLibrariesByTheirOwnNamesAndStoreTheCode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto form = StartIn(dir, "ENU");
    QStringList names;
    AnswerNextDialog([&names](QWidget* dialog) {
        auto* languages = dialog->findChild<QComboBox*>("InterfaceLanguage");
        ASSERT_NE(languages, nullptr);
        for (int i = 0; i < languages->count(); ++i)
            names << languages->itemText(i);
        EXPECT_EQ(languages->currentText(), "English");
        languages->setCurrentIndex(languages->findText(QString::fromUtf8("Русский")));
        dialog->findChild<QPushButton*>("OkButton")->click();
    });
    form->Actions()->Action("A_File_ProgramProperties")->trigger();
    EXPECT_EQ(names.value(0), "English");
    for (const char* own : {"Deutsch", "Français", "Español", "Русский", "中文（简体）"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(own))) << own;
    EXPECT_EQ(form->Settings().interfaceLanguage, "RUS");
    form->RequestExit();
}

TEST(InterfaceLanguageChoice, QtsOwnTextsAndDatesFollowTheInterfaceLanguage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto form = StartIn(dir, "DEU");
    EXPECT_EQ(QLocale().language(), QLocale::German);
    // A standard button's text comes from Qt's shipped German translation.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 13), QLocale::LongFormat),
              QString::fromUtf8("Sonntag, 13. Dezember 2026"));

    // Back to English: the German translation goes, the English formats come back.
    ApplyInterfaceLocale(QStringLiteral("ENU"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_NE(QLocale().language(), QLocale::German);
    form->RequestExit();
}
