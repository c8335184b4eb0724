/*
 * Builds a real QMainWindow with MainWindowActions and checks what a user sees and can trigger:
 * menu headings, entries, shortcuts, per-page availability, tool-bar styles, context and tray
 * menus, and mnemonics. SetUp builds the menu bar and the tool bar, adds the tool bar, and only
 * then binds the texts, and every test reads captions and hints from what was built. Menus are
 * found by object names equal to their heading keys and actions by name through Action. Tests that
 * send keys first show and activate the window through ShowActive.
 */
#include "core/language.h"
#include "ui_text/mnemonics.h"
#include "ui_text/ui/main_window_actions.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using ::testing::ElementsAre;

namespace {

class MainWindowActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_actions = new MainWindowActions(&m_window);
        m_actions->BuildMenuBar(m_window.menuBar());
        m_toolBar = m_actions->BuildToolBar(&m_window);
        m_window.addToolBar(m_toolBar);
        // Texts are bound after the menu bar and the tool bar exist, and the tests read captions
        // from both.
        m_actions->BindTexts();
    }

    // A virtual display has no window manager to activate the window, so the test does it;
    // window shortcuts only fire in the active window.
    void ShowActive() {
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        QApplication::setActiveWindow(&m_window);
        ASSERT_EQ(QApplication::activeWindow(), &m_window);
    }

    // Action throws std::out_of_range for an unknown name, as the hidden-actions test checks.
    QAction* A(const char* name) const { return m_actions->Action(name); }

    /// A caption as drawn: the mnemonic marker left out, "&&" shown as "&".
    static QString Plain(const QString& text) {
        // Each "&" and the character after it become that character: "F&eed" gives "Feed" and
        // "R&&D &News" gives "R&D News"; a lone trailing "&" stays.
        static const QRegularExpression marker(QStringLiteral("&(.)"));
        return QString(text).replace(marker, QStringLiteral("\\1"));
    }

    // The entries a user sees: captions, "-" for separators, hidden ones left out.
    static QStringList Shown(const QMenu* menu) {
        QStringList shown;
        // Hidden entries are skipped and separators show as "-".
        for (const QAction* action : menu->actions()) {
            if (action->isVisible())
                shown << (action->isSeparator() ? QStringLiteral("-") : Plain(action->text()));
        }
        return shown;
    }

    // The window is declared first, so it outlives the plain pointers below when the fixture is
    // destroyed; the fixture never deletes those pointers.
    QMainWindow m_window;
    MainWindowActions* m_actions = nullptr;
    QToolBar* m_toolBar = nullptr;
};

} // namespace

// Edit is the second heading but invisible, so it is missing from the shown list while its object
// name sits at index 1 of all headings.
TEST_F(MainWindowActionsTest, MenuBarHeadingsInOrderWithEditHidden) {
    QStringList shown;
    QStringList all;
    for (const QAction* heading : m_window.menuBar()->actions()) {
        all << heading->menu()->objectName();
        if (heading->isVisible())
            shown << Plain(heading->text());
    }
    EXPECT_EQ(shown, QStringList({"File", "Feed", "Folder", "News bin", "Item", "Links", "Browse",
                                  "View", "Help"}));
    EXPECT_EQ(all.value(1), "LNG_MainForm_MainMenu_Edit");

    auto* color = m_window.findChild<QMenu*>("LNG_MainForm_MainMenu_Item_Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(Plain(color->title()), "Color");
    EXPECT_EQ(Shown(color).size(), 7);

    auto* feed = m_window.findChild<QMenu*>("LNG_MainForm_MainMenu_Feed");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(Shown(feed).mid(4, 2), QStringList({"New feed...", "Special"}));
    EXPECT_EQ(Shown(m_window.findChild<QMenu*>("LNG_MainForm_MainMenu_Browse")),
              QStringList({"Nimbrel home page"}));
}

// Each case also watches CheckAllFeeds, so a chord like Shift+F5 must fire only its own action and
// not the plain-F5 one; the plain-F5 case skips that check.
TEST_F(MainWindowActionsTest, ShortcutsTriggerTheirActionsAnywhereInTheWindow) {
    ShowActive();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* action;
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "A_Feed_CheckAllFeeds"},
        {Qt::Key_F5, Qt::ShiftModifier, "A_Feed_CheckFeed"},
        {Qt::Key_Delete, Qt::NoModifier, "A_Item_Delete"},
        // Its menu is hidden, yet the shortcut has to reach the item lists.
        {Qt::Key_A, Qt::ControlModifier, "A_Edit_SelectAll"},
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, "A_Feed_CreateGroup"},
    };
    for (const auto& c : cases) {
        QSignalSpy spy(A(c.action), &QAction::triggered);
        QSignalSpy checkAll(A("A_Feed_CheckAllFeeds"), &QAction::triggered);
        QTest::keyClick(&m_window, c.key, c.modifiers);
        EXPECT_EQ(spy.count(), 1) << c.action;
        if (std::string_view(c.action) != "A_Feed_CheckAllFeeds") {
            EXPECT_EQ(checkAll.count(), 0) << c.action;
        }
    }
}

// NewFeed is disabled by hand before any page change and must stay disabled on both pages, because
// the catalog leaves general commands alone.
TEST_F(MainWindowActionsTest, PageChangeSwitchesAvailability) {
    ShowActive();
    A("A_Feed_NewFeed")->setEnabled(false); // something else's decision, kept across pages

    m_actions->ApplyPage(MainPage::Links);
    EXPECT_FALSE(A("A_Feed_CheckFeed")->isEnabled());
    EXPECT_TRUE(A("A_Links_SelectAll")->isEnabled());
    EXPECT_FALSE(A("A_View_SwitchTo_Links")->isEnabled());
    EXPECT_FALSE(A("A_Feed_NewFeed")->isEnabled());
    // The spy is made once, so the count of 1 below comes only from the click on the Feeds page;
    // on Links the disabled action ignored Shift+F5.
    QSignalSpy checkFeed(A("A_Feed_CheckFeed"), &QAction::triggered);
    QTest::keyClick(&m_window, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(checkFeed.count(), 0);

    m_actions->ApplyPage(MainPage::Feeds);
    EXPECT_TRUE(A("A_Feed_CheckFeed")->isEnabled());
    EXPECT_FALSE(A("A_Links_SelectAll")->isEnabled());
    // Browse Go is page-governed but enabled on no page, so it stays off even on Feeds.
    EXPECT_FALSE(A("A_Browse_Go")->isEnabled());
    EXPECT_FALSE(A("A_Feed_NewFeed")->isEnabled());
    QTest::keyClick(&m_window, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(checkFeed.count(), 1);
}

// A hidden action still gets its caption and a status tip equal to it; EditFeed does not use its
// caption as a hint, so its status tip stays empty.
TEST_F(MainWindowActionsTest, HiddenActionsStillGetTextsAndHints) {
    EXPECT_FALSE(A("A_Browse_Go")->isVisible());
    EXPECT_EQ(A("A_Browse_Go")->text(), "Go");
    EXPECT_EQ(A("A_Browse_Go")->statusTip(), "Go");
    EXPECT_EQ(A("A_Feeds_Special_OlympicGamesTorino2006")->text(), "Olympic Games Torino 2006");
    EXPECT_FALSE(A("A_Feeds_Special_OlympicGamesTorino2006")->isEnabled());
    EXPECT_EQ(A("A_Help_QuickStart")->text(), translate("LNG_A_Help_QuickStart"));
    EXPECT_EQ(Plain(A("A_Folder_New")->text()), translate("LNG_A_Folder_NewFolder"));
    EXPECT_EQ(A("A_Feed_CheckAllFeeds")->statusTip(), "Check all feeds");
    EXPECT_TRUE(A("A_Feed_EditFeed")->statusTip().isEmpty());
    EXPECT_FALSE(A("A_Feed_ResumeChecking")->isEnabled());
    EXPECT_EQ(A("A_Feed_CheckFeed")->objectName(), "A_Feed_CheckFeed");
    EXPECT_THROW(A("A_Feed_NoSuchThing"), std::out_of_range);
}

TEST_F(MainWindowActionsTest, ToolBarShowsSomeEntriesAsIconsOnly) {
    // A missing QToolButton gives ToolButtonFollowStyle, which no expected style below equals, so
    // an action absent from the tool bar fails.
    const auto styleOf = [this](const char* name) {
        auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(A(name)));
        return button ? button->toolButtonStyle() : Qt::ToolButtonFollowStyle;
    };
    for (const char* name :
         {"A_Item_MarkAsRead", "A_Item_MarkAsUnread", "A_Item_MarkAllAsRead", "A_Help_Help"}) {
        EXPECT_EQ(styleOf(name), Qt::ToolButtonIconOnly) << name;
        EXPECT_FALSE(A(name)->icon().isNull()) << name;
    }
    EXPECT_EQ(styleOf("A_Feed_NewFeed"), Qt::ToolButtonTextBesideIcon);
    // The 13 entries count separators and hidden actions, more than the eleven visible entries the
    // catalog lists.
    EXPECT_EQ(m_toolBar->actions().size(), 13);
}

TEST_F(MainWindowActionsTest, ContextAndTrayMenusShareTheWindowsActions) {
    // The context menu holds the window's own QAction objects, which is checked by pointer
    // equality and not by caption.
    QMenu* items = m_actions->BuildContextMenu(ContextMenuKind::ItemList, &m_window);
    EXPECT_EQ(items->actions().value(0), A("A_Item_PlayMedia"));
    EXPECT_EQ(items->actions().value(2), A("A_Edit_SelectAll"));
    EXPECT_EQ(items->actions().value(4), A("A_Item_MarkAsRead"));
    EXPECT_EQ(items->actions().size(), 19);

    QMenu* bins = m_actions->BuildContextMenu(ContextMenuKind::NewsBinList, &m_window);
    EXPECT_EQ(Shown(bins), QStringList({"New news bin...", "Edit news bin...", "Delete news bin"}));

    // The tray menu starts with a disabled bold title entry and ends with the window's own Exit
    // action.
    QMenu* tray = m_actions->BuildTrayMenu(&m_window);
    const QList<QAction*> entries = tray->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(Plain(entries.first()->text()), "Nimbrel");
    EXPECT_FALSE(entries.first()->isEnabled());
    EXPECT_TRUE(entries.first()->font().bold());
    EXPECT_EQ(Shown(tray), QStringList({"Nimbrel", "-", "Restore", "-", "Help", "Check all feeds",
                                        "Pause checking", "Resume checking", "-", "Exit"}));
    EXPECT_EQ(entries.last(), A("A_File_Exit"));
}

// Alt+letter opens a menu and a letter picks its entry: every heading and every shown entry
// carries a mnemonic, and no two in one menu share it.
TEST_F(MainWindowActionsTest, EveryMenuHeadingAndEntryHasItsOwnMnemonic) {
    // Separators and hidden entries are skipped; every other entry needs a letter not seen before
    // in the same list.
    const auto check = [](const QList<QAction*>& entries, const QString& where) {
        QSet<QChar> seen;
        for (const QAction* entry : entries) {
            if (entry->isSeparator() || !entry->isVisible())
                continue;
            const QChar letter = MnemonicOf(entry->text());
            EXPECT_FALSE(letter.isNull())
                << where.toStdString() << ": " << entry->text().toStdString();
            EXPECT_FALSE(seen.contains(letter))
                << where.toStdString() << ": " << entry->text().toStdString();
            seen.insert(letter);
        }
    };
    check(m_window.menuBar()->actions(), "menu bar");
    // findChildren searches recursively, so sub-menus such as Color are checked too.
    for (const QMenu* menu : m_window.menuBar()->findChildren<QMenu*>())
        check(menu->actions(), menu->objectName());
    // Plain is applied because the tool tip may carry the mnemonic marker of the caption.
    EXPECT_EQ(Plain(A("A_Feed_CheckAllFeeds")->toolTip()), "Check all feeds");
}

// A heading's Alt+letter must not be an action's shortcut too: Qt then calls the key ambiguous
// and does neither (Alt+N, the next item, was taken by a heading's derived mnemonic).
TEST_F(MainWindowActionsTest, NoMenuHeadingTakesTheLetterOfAnAltShortcut) {
    // Invisible headings are included too; a heading with no letter adds a null.
    QSet<QChar> headings;
    for (const QAction* heading : m_window.menuBar()->actions())
        headings.insert(MnemonicOf(heading->text()));
    int altShortcuts = 0;
    for (const QAction* action : m_window.findChildren<QAction*>()) {
        for (const QKeySequence& shortcut : action->shortcuts()) {
            // Only single-chord sequences with Alt alone count: Alt+N counts, Ctrl+Alt+G does not.
            // For a letter key the Qt::Key value is the uppercase character, so it is lowercased
            // before the lookup.
            const QKeyCombination key = shortcut[0];
            if (shortcut.count() != 1 || key.keyboardModifiers() != Qt::AltModifier)
                continue;
            ++altShortcuts;
            EXPECT_FALSE(headings.contains(QChar(key.key()).toLower()))
                << action->objectName().toStdString() << " " << shortcut.toString().toStdString();
        }
    }
    // At least one Alt shortcut must be found, so the loop cannot pass with nothing checked.
    EXPECT_GT(altShortcuts, 0);
}

// Alt+F opens the File menu, as desktop users expect.
TEST_F(MainWindowActionsTest, AltLetterOpensItsMenu) {
    ShowActive();
    QMenu* file = m_window.findChild<QMenu*>("LNG_MainForm_MainMenu_File");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(MnemonicOf(file->title()), u'f');
    QTest::keyClick(&m_window, Qt::Key_F, Qt::AltModifier);
    // The menu may open asynchronously, so the test waits up to 2000 ms for it to show, then
    // closes it.
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000));
    file->close();
}
