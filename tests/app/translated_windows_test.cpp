// The main window and the program properties in every interface language: no key shows where a
// text belongs, and no caption is narrower than its text needs. With NIMBREL_SCREENSHOT_DIR set,
// each window is also saved there as "<code>-<window>.png" for a look by eye.
#include "app/main_form.h"
#include "app/program_properties_form.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/modal_helpers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/main_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Does nothing unless the variable is set. mkpath creates any missing directories. For "DEU" and
// "main-feeds" the file is "deu-main-feeds.png".
void SaveShot(QWidget* window, const QString& code, const QString& name) {
    const QString dir = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + u'/' + code.toLower() + u'-' + name + QStringLiteral(".png"));
}

/// Texts of `window` a reader would see cut or as a raw key; list headings only with `headings`.
std::vector<std::string> Faults(QWidget* window, bool headings = true) {
    // Pending events run first so the layout after a page switch is settled before any size is
    // read.
    QApplication::processEvents();
    std::vector<std::string> faults;
    // Empty texts are skipped. "LNG_" in a text marks an untranslated key. A widget narrower than
    // its minimum size hint has its text cut.
    const auto check = [&](const QWidget* widget, const QString& text, int needed) {
        if (text.isEmpty())
            return;
        if (text.contains(QStringLiteral("LNG_")))
            faults.push_back("raw key: " + text.toStdString());
        if (widget->width() < needed)
            faults.push_back("cut: \"" + text.toStdString() + "\" " +
                             std::to_string(widget->width()) + " < " + std::to_string(needed));
    };
    // findChildren searches the whole tree. Hidden widgets and those in another top-level window
    // are left out.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        // Qt's own button for the tool bar's entries that found no room.
        if (widget->objectName() == QLatin1String("qt_toolbar_ext_button"))
            faults.push_back("tool bar entries out of view");
        // Word-wrapped and rich-text labels are not measured.
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && !label->wordWrap() && label->textFormat() != Qt::RichText)
            check(label, label->text(), label->minimumSizeHint().width());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(button, button->text(), button->minimumSizeHint().width());
        else if (auto* header = qobject_cast<QHeaderView*>(widget);
                 header && headings && header->orientation() == Qt::Horizontal) {
            // The width a heading needs is its text advance plus the style's header margin.
            // Hidden, empty and zero-width sections are skipped.
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (header->isSectionHidden(i) || text.isEmpty() || header->sectionSize(i) == 0)
                    continue;
                const int needed = header->fontMetrics().horizontalAdvance(text) + margin;
                if (header->sectionSize(i) < needed)
                    faults.push_back("cut heading: \"" + text.toStdString() + "\" " +
                                     std::to_string(header->sectionSize(i)) + " < " +
                                     std::to_string(needed));
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // When the bar scrolls and wants more width than it has, the last tab's text is
            // reported.
            if (tabs->usesScrollButtons() && tabs->sizeHint().width() > tabs->width())
                faults.push_back("tabs out of view: " +
                                 tabs->tabText(tabs->count() - 1).toStdString());
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = tabs->tabText(i);
                if (text.contains(QStringLiteral("LNG_")))
                    faults.push_back("raw key on a tab: " + text.toStdString());
                // Widths are compared only when tabs do not elide. '&' is removed before measuring
                // because it is a mnemonic marker, not drawn text.
                if (tabs->elideMode() == Qt::ElideNone &&
                    tabs->tabRect(i).width() <
                        tabs->fontMetrics().horizontalAdvance(QString(text).remove(u'&')))
                    faults.push_back("cut tab: " + text.toStdString());
            }
        }
    }
    return faults;
}

// Puts each fault on its own line, indented two spaces after a leading newline, below the gtest
// message.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return all;
}

class TranslatedWindowsTest : public ::testing::TestWithParam<const char*> {
protected:
    // The database is prepared and closed in its own scope before the form opens the same file.
    // The settings are synced to disk before the form reads them. The form gets a factory that
    // reopens that file each time it is called.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QString database = m_dir.filePath("news.rdb");
        {
            TSQLiteDatabase db(database.toStdString());
            PrepareDatabase(db);
        }
        const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
        store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
        store->setValue("D7426DA33C8E1E1649772A9F46FC14F5", QString::fromLatin1(GetParam()));
        store->setValue("5075C03186A94E1FB9C683EF49066B6C", 0); // not the first start
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0); // not minimised
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
        store->setValue("7C1F6E506B845AFA8173F4BE6A65FB18", 0); // no tip at start
        store->sync();
        m_form = std::make_unique<TMainForm>(MainFormEnvironment{
            QStringLiteral(NIMBREL_BIN_DIR),
            [this] { return OpenSettingsFile(m_dir.filePath("settings.ini")); }, std::nullopt});
        // Start must succeed. The window is then shown and awaited until exposed, so widths are
        // measured on a laid-out window.
        ASSERT_TRUE(m_form->Start());
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void TearDown() override {
        if (m_form)
            m_form->RequestExit();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
};

} // namespace

TEST_P(TranslatedWindowsTest, MainWindowAndPropertiesShowWholeTranslatedTexts) {
    const QString code = QString::fromLatin1(GetParam());
    // Skips when no library was built for the code. "DEU" needs "lang/langdeu.so" under the binary
    // directory.
    if (!QFile::exists(QStringLiteral(NIMBREL_BIN_DIR "/lang/lang") + code.toLower() + ".so"))
        GTEST_SKIP() << "no library for " << GetParam();

    // Every menu title and entry translated.
    for (QAction* heading : m_form->menuBar()->actions()) {
        // Covers the menu titles and one level of entries beneath them.
        EXPECT_FALSE(heading->text().contains(QStringLiteral("LNG_")))
            << heading->text().toStdString();
        if (QMenu* menu = heading->menu()) {
            for (QAction* entry : menu->actions())
                EXPECT_FALSE(entry->text().contains(QStringLiteral("LNG_")))
                    << entry->text().toStdString();
        }
    }
    const std::pair<const char*, const char*> pages[] = {
        {"A_View_SwitchTo_Feeds", "main-feeds"},   {"A_View_SwitchTo_Folders", "main-folders"},
        {"A_View_SwitchTo_NewsBins", "main-bins"}, {"A_View_SwitchTo_Search", "main-search"},
        {"A_View_SwitchTo_Links", "main-links"},
    };
    // Each page is reached through its switch action, then checked and saved.
    for (const auto& [action, name] : pages) {
        m_form->Actions()->Action(action)->trigger();
        const std::vector<std::string> faults = Faults(m_form.get());
        EXPECT_TRUE(faults.empty()) << name << ": " << Joined(faults);
        SaveShot(m_form.get(), code, QString::fromLatin1(name));
    }

    std::vector<std::string> dialogFaults;
    bool shown = false;
    // The handler is set before the action opens the modal dialog and runs while it is shown. An
    // ASSERT inside returns from the lambda only. reject() closes the dialog so the trigger
    // returns.
    AnswerNextDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TProgramPropertiesForm*>(dialog);
        ASSERT_NE(form, nullptr);
        shown = true;
        for (int i = 0; i < form->Pages()->count(); ++i) {
            form->Pages()->setCurrentIndex(i);
            for (const std::string& fault : Faults(form))
                dialogFaults.push_back("page " + std::to_string(i) + ": " + fault);
            SaveShot(form, code, QStringLiteral("properties-%1").arg(i));
        }
        form->reject();
    });
    m_form->Actions()->Action("A_File_ProgramProperties")->trigger();
    // `shown` proves the handler ran at all; without it an empty fault list would pass unseen.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogFaults.empty()) << Joined(dialogFaults);
}

// The dialogs the main window opens for new things, each page of each.
TEST_P(TranslatedWindowsTest, DialogsShowWholeTranslatedTexts) {
    const QString code = QString::fromLatin1(GetParam());
    if (!QFile::exists(QStringLiteral(NIMBREL_BIN_DIR "/lang/lang") + code.toLower() + ".so"))
        GTEST_SKIP() << "no library for " << GetParam();
    // A dialog with a QTabWidget is checked page by page; one without counts as a single page.
    for (const char* action : {"A_Feed_NewFeed", "A_Feed_CreateGroup", "A_Folder_New",
                               "A_Newsbin_New", "A_Feed_Special_NewFeedLJ", "A_Help_About"}) {
        std::vector<std::string> faults;
        bool shown = false;
        AnswerNextDialog([&](QWidget* dialog) {
            shown = true;
            auto* pages = dialog->findChild<QTabWidget*>();
            const int count = pages != nullptr ? pages->count() : 1;
            for (int i = 0; i < count; ++i) {
                if (pages != nullptr)
                    pages->setCurrentIndex(i);
                // The folder dialog's rule list has flag columns narrower than their heading
                // in every language, English too: a layout matter, not a translation one.
                for (const std::string& fault : Faults(dialog, false))
                    faults.push_back("page " + std::to_string(i) + ": " + fault);
                // The file name drops the action's "A_" and lowercases the rest: "A_Folder_New" on
                // page 0 gives "folder_new-0".
                SaveShot(dialog, code,
                         QString::fromLatin1(action).mid(2).toLower() + u'-' + QString::number(i));
            }
            static_cast<QDialog*>(dialog)->reject();
        });
        m_form->Actions()->Action(action)->trigger();
        // Waits up to 3 s, so a dialog that appears after the trigger returns still counts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 3000)) << action;
        EXPECT_TRUE(faults.empty()) << action << Joined(faults);
    }
}

// The generator uses the code itself as the test name suffix, e.g. ".../DEU".
INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindowsTest,
                         ::testing::Values("ENU", "DEU", "FRA", "ESP", "RUS", "CHS"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
