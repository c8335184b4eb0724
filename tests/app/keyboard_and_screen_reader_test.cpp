// The main window from the keyboard alone, and as a screen reader hears it: every control has a
// name in the chosen language, Tab goes through the lists and the page in the order they stand,
// every page and dialog opens from the keyboard and Escape closes each dialog.
#include "app/main_form.h"
#include "core/language.h"
#include "core/settings.h"
#include "store/schema.h"
#include "store/sqlite_database.h"
#include "support/gui/modal_helpers.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/embedded_browser.h"
#include "views/ui/main_pages.h"
#include "views/ui/online_help_form.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Starts the main window on a new database and settings file in a temporary folder; each test
// calls Start itself with the interface language it needs, and TearDown asks the window to exit.
class KeyboardAndScreenReaderTest : public ::testing::Test {
protected:
    // An ASSERT failing in here only leaves Start, so every caller checks HasFatalFailure before
    // going on.
    void Start(const char* language) {
        ASSERT_TRUE(m_dir.isValid());
        const QString database = m_dir.filePath("news.rdb");
        {
            // The scope closes this connection before the form opens the same file.
            TSQLiteDatabase db(database.toStdString());
            PrepareDatabase(db);
            db.Execute("UPDATE feeds SET title='Example feed' WHERE feed_id=1");
        }
        const auto store = OpenSettingsFile(m_dir.filePath("settings.ini"));
        store->setValue("DF30C27C7F534D8B2C5D2DF7AC25D96E", database);
        store->setValue("D7426DA33C8E1E1649772A9F46FC14F5", QString::fromLatin1(language));
        store->setValue("5075C03186A94E1FB9C683EF49066B6C", 0); // not the first start
        store->setValue("70F39EF0B2A1047937FEA788F112399A", 0); // not minimised
        store->setValue("BC86E0C61414116028AAE4FC5056FCE8", 0); // no splash
        store->setValue("7C1F6E506B845AFA8173F4BE6A65FB18", 0); // no tip at start
        // sync puts the values in the file before the form opens its own handle on it.
        store->sync();
        m_form = std::make_unique<TMainForm>(MainFormEnvironment{
            QStringLiteral(NIMBREL_BIN_DIR),
            [this] { return OpenSettingsFile(m_dir.filePath("settings.ini")); }, std::nullopt});
        ASSERT_TRUE(m_form->Start());
        m_form->show();
        m_form->activateWindow();
        // Key clicks go to the focused widget, so the window must be active before any are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        // Lets pending show and layout events run before focus or names are looked at.
        QApplication::processEvents();
    }
    // m_form is null when the test failed before Start built it.
    void TearDown() override {
        if (m_form)
            m_form->RequestExit();
    }

    QAction* A(const char* name) const { return m_form->Actions()->Action(name); }
    void CheckNames(const char* language);

    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
};

// Class and object name, used in failure messages to point at one widget.
std::string Describe(const QWidget* widget) {
    return std::string(widget->metaObject()->className()) + " \"" +
           widget->objectName().toStdString() + "\"";
}

/// The controls of `window` a screen reader finds without a name, among those it can reach.
std::vector<std::string> Unnamed(QWidget* window) {
    // Widgets shown by the last page switch only become visible once their events have run.
    QApplication::processEvents();
    std::vector<std::string> unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Hidden widgets and those of another top-level window are left out, so each page is
        // judged only by what is on screen.
        if (!widget->isVisible() || widget->window() != window)
            continue;
        // A control is anything Tab reaches, plus every item view whatever its focus policy.
        const bool control = (widget->focusPolicy() & Qt::TabFocus) != 0 ||
                             qobject_cast<QAbstractItemView*>(widget) != nullptr;
        if (!control)
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        // No accessible interface counts as unnamed too, and so does a name of spaces only.
        if (face == nullptr || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(Describe(widget));
    }
    return unnamed;
}

QString NameOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // Empty when the widget has no accessible interface.
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

} // namespace

// Every control of every page and of the properties dialog, as a screen reader asks for it.
void KeyboardAndScreenReaderTest::CheckNames(const char* language) {
    Start(language);
    if (HasFatalFailure())
        return;
    MainPages* pages = m_form->Pages();
    for (const char* page :
         {"A_View_SwitchTo_Feeds", "A_View_SwitchTo_Folders", "A_View_SwitchTo_NewsBins",
          "A_View_SwitchTo_Search", "A_View_SwitchTo_Links"}) {
        A(page)->trigger();
        const std::vector<std::string> unnamed = Unnamed(m_form.get());
        // gtest builds the streamed message only when the expectation fails, so front() is reached
        // only on a non-empty list.
        EXPECT_TRUE(unnamed.empty()) << page << ": " << unnamed.front();
    }
    // The lists are known by their hints, spoken in the interface language.
    EXPECT_EQ(NameOf(pages->FeedItemList()), translate("LNG_MainForm_FeedsTabSheet_ItemList_Hint"));

    // Starts non-empty, so the expectation below fails with this text when the dialog never
    // appears.
    std::vector<std::string> unnamedInDialog{"not opened"};
    AnswerNextDialog([&](QWidget* dialog) {
        // Names are read before Escape closes the dialog.
        QApplication::processEvents();
        unnamedInDialog = Unnamed(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    A("A_File_ProgramProperties")->trigger();
    EXPECT_TRUE(unnamedInDialog.empty()) << unnamedInDialog.front();
}

TEST_F(KeyboardAndScreenReaderTest, EveryControlHasANameInEnglish) {
    CheckNames("ENU");
}

TEST_F(KeyboardAndScreenReaderTest, EveryControlHasANameInGerman) {
    CheckNames("DEU");
    // The window from CheckNames is still open, so its item list is asked for the German name.
    EXPECT_EQ(NameOf(m_form->Pages()->FeedItemList()),
              QString::fromUtf8("Die Einträge des gewählten Feeds"));
}

TEST_F(KeyboardAndScreenReaderTest, TabWalksTheFeedsPageInLayoutOrder) {
    Start("ENU");
    if (HasFatalFailure())
        return;
    MainPages* pages = m_form->Pages();
    A("A_View_SwitchTo_Feeds")->trigger();
    // Focus arrives through events, so the next line waits for it.
    pages->FeedList()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->FeedList()->hasFocus(); }));

    // Where Tab goes from the feed list, until it comes back to it.
    std::vector<QWidget*> visited{pages->FeedList()};
    // Sixty steps bound the walk: a cycle that never returns to the feed list ends here and fails
    // the ASSERT below.
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr) << "focus lost after " << step << " steps";
        if (now == pages->FeedList())
            break;
        visited.push_back(now);
    }
    ASSERT_EQ(QApplication::focusWidget(), pages->FeedList()) << "Tab never came back";
    // Index of the first visited widget that is the target or lies inside it, so a container such
    // as a browser tab page matches the inner widget that took focus; -1 when never reached.
    const auto position = [&](const QWidget* target) -> int {
        for (size_t i = 0; i < visited.size(); ++i) {
            if (visited[i] == target || target->isAncestorOf(visited[i]))
                return static_cast<int>(i);
        }
        return -1;
    };
    // Always 0 when found, since the walk starts at the feed list.
    const int feeds = position(pages->FeedList());
    const int items = position(pages->FeedItemList());
    const auto* browserTabs = m_form->findChild<QTabWidget*>("FeedBrowserTabs");
    ASSERT_NE(browserTabs, nullptr);
    // The shown page of the browser tabs is the one Tab has to reach.
    const int browser = position(browserTabs->currentWidget());
    EXPECT_EQ(feeds, 0);
    EXPECT_GT(items, feeds) << "the item list is reached";
    std::string walked;
    for (const QWidget* widget : visited)
        walked += "\n  " + Describe(widget);
    // The whole walk is printed on failure, to show where Tab went instead.
    EXPECT_GT(browser, items) << "the page is reached after the item list" << walked;
    // Shift+Tab goes back the same way.
    pages->FeedItemList()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Backtab from the item list lands on the widget walked just before it: with the item list at
    // index 3 that is index 2, and with it at index 1 the feed list at 0.
    EXPECT_EQ(position(QApplication::focusWidget()), items - 1);
}

TEST_F(KeyboardAndScreenReaderTest, EveryPageMenuAndDialogOpensFromTheKeyboardAndEscapeClosesIt) {
    Start("ENU");
    if (HasFatalFailure())
        return;
    MainPages* pages = m_form->Pages();
    // Ctrl+Alt with a letter picks each page; Feeds comes last, so the steps below start from the
    // Feeds page.
    const struct {
        Qt::Key key;
        MainPage page;
    } switches[] = {{Qt::Key_O, MainPage::Folders},
                    {Qt::Key_N, MainPage::NewsBins},
                    {Qt::Key_S, MainPage::Search},
                    {Qt::Key_L, MainPage::Links},
                    {Qt::Key_F, MainPage::Feeds}};
    for (const auto& s : switches) {
        QTest::keyClick(m_form.get(), s.key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(pages->CurrentPage(), s.page) << QKeySequence(s.key).toString().toStdString();
    }

    // Each heading of the menu bar opens with Alt and its letter, and Escape closes it.
    for (QAction* heading : m_form->menuBar()->actions()) {
        if (!heading->isVisible() || heading->menu() == nullptr)
            continue;
        const QString text = heading->text();
        // The letter after the first & is the one Alt opens the menu with; for "&File" that is F.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << text.toStdString();
        // For letters Qt::Key values equal the upper-case character codes, so 'f' must become 'F'
        // before the cast.
        const QChar letter = text.at(amp + 1).toUpper();
        QTest::keyClick(m_form.get(), static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return heading->menu()->isVisible(); }, 2000))
            << text.toStdString();
        QTest::keyClick(heading->menu(), Qt::Key_Escape);
        // The first Escape closes the menu, a second leaves the menu bar.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get(),
                        Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !heading->menu()->isVisible(); }, 2000))
            << text.toStdString();
    }

    // Dialogs opened by their shortcuts; Escape cancels each one.
    const struct {
        const char* dialog;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } dialogs[] = {
        {"TProgramPropertiesForm", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier},
        {"TFeedEditForm", Qt::Key_N, Qt::ControlModifier},
        {"TGroupEditForm", Qt::Key_G, Qt::ControlModifier | Qt::AltModifier},
        {"TFolderEditForm", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier},
        {"TAboutForm", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier},
    };
    for (const auto& d : dialogs) {
        // Each dialog starts from the Feeds page, so the page left by the previous one does not
        // carry over; the folder editor's shortcut is sent from the Folders page instead.
        A("A_View_SwitchTo_Feeds")->trigger();
        if (QString::fromLatin1(d.dialog) == "TFolderEditForm")
            A("A_View_SwitchTo_Folders")->trigger();
        QString opened;
        bool closedByEscape = false;
        AnswerNextDialog([&](QWidget* dialog) {
            // The class name is recorded, so a different dialog opened by the same keys fails the
            // comparison below.
            opened = QString::fromLatin1(dialog->metaObject()->className());
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Checked inside the answer, right after Escape, while the dialog object still exists.
            closedByEscape = !dialog->isVisible();
        });
        // A closed dialog leaves no window active on a display without a window manager.
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keyClick(m_form.get(), d.key, d.modifiers);
        // The dialog opens through events, so this waits up to three seconds for the answer to
        // run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 3000)) << d.dialog;
        EXPECT_EQ(opened, QString::fromLatin1(d.dialog));
        EXPECT_TRUE(closedByEscape) << d.dialog;
        // A dialog that stayed open after Escape would still be the active modal widget here.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << d.dialog;
    }

    // The help window is a window of its own, not a dialog; Escape closes it too.
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form.get(), Qt::Key_F1);
    TOnLineHelpForm* help = nullptr;
    // The help form is searched among the top-level windows, and the last visible one found is
    // kept.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* form = qobject_cast<TOnLineHelpForm*>(top); form && form->isVisible())
                    help = form;
            }
            return help != nullptr;
        },
        3000));
    // Escape has to reach the help window, so it is made active first.
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // Without a focused widget the key goes to the help window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : help,
                    Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !help->isVisible(); }, 2000));
}
