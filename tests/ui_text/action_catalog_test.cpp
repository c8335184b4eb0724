/*
 * Checks the static command catalog, with no window built: that each action and menu heading has a
 * translated caption, the caption keys, the shortcuts, the hidden and initially-enabled flags,
 * where entries are placed in menus, the tool bar, the tray and the context menus, and which
 * actions each main page enables. Lookups go through FindAction and FindMenu. Spec turns a missing
 * action into a thrown std::out_of_range so that a wrong name fails the test. ActionEnabledOnPage
 * gives a bool for page-governed actions and nullopt for any other.
 */
#include "core/language.h"
#include "ui_text/action_catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// The order here is the column order of the availability strings and of the switches array below,
// and the loops index it from 0 to kMainPageCount - 1.
constexpr MainPage kAllPages[] = {MainPage::Feeds, MainPage::Folders, MainPage::NewsBins,
                                  MainPage::Search, MainPage::Links};

// Throws rather than returning a null reference, so an unknown name in a test ends that test with
// an exception.
const ActionSpec& Spec(std::string_view name) {
    const ActionSpec* spec = FindAction(name);
    if (spec == nullptr)
        throw std::out_of_range(std::string(name));
    return *spec;
}

// What a menu shows once hidden actions and hidden separators are left out.
std::vector<std::string> VisibleEntries(std::span<const CommandEntry> entries) {
    std::vector<std::string> shown;
    for (const CommandEntry& entry : entries) {
        if (entry.kind == CommandEntry::Kind::Separator) {
            if (!entry.hidden)
                shown.emplace_back("-");
        } else if (entry.kind == CommandEntry::Kind::SubMenu || !Spec(entry.name).hidden) {
            shown.emplace_back(entry.name);
        }
    }
    return shown;
}

// Recurses into each sub-menu, tracing the sub-menu's name; a missing sub-menu ends the rest of
// this list's check, since ASSERT returns from the current call.
void CheckEntriesExist(std::span<const CommandEntry> entries, const std::string& where) {
    for (const CommandEntry& entry : entries) {
        SCOPED_TRACE(where);
        if (entry.kind == CommandEntry::Kind::Action) {
            EXPECT_NE(FindAction(entry.name), nullptr) << entry.name;
        } else if (entry.kind == CommandEntry::Kind::SubMenu) {
            const MenuSpec* sub = FindMenu(entry.name);
            ASSERT_NE(sub, nullptr) << entry.name;
            CheckEntriesExist(sub->entries, std::string(entry.name));
        }
    }
}

} // namespace

// The set catches duplicate action names, and translate handing back the key itself counts as a
// missing English text, so the caption must differ from its key and be non-empty.
TEST(ActionCatalogTest, EveryActionAndHeadingHasAnEnglishText) {
    std::set<std::string_view> names;
    for (const ActionSpec& spec : ActionCatalog()) {
        EXPECT_TRUE(names.insert(spec.name).second) << "duplicate " << spec.name;
        const QString text = translate(spec.captionKey.c_str());
        EXPECT_NE(text.toStdString(), spec.captionKey) << spec.name;
        EXPECT_FALSE(text.isEmpty()) << spec.name;
    }
    // Headings are checked only for a text other than the key.
    for (const MenuSpec& menu : MenuBarMenus()) {
        const std::string key(menu.headingKey);
        EXPECT_NE(translate(key.c_str()).toStdString(), key);
    }
    // Hidden actions and the tray's own actions belong to the set like any other.
    for (const char* name :
         {"A_Browse_Go", "A_Feeds_Special_OlympicGamesTorino2006", "A_Feeds_WorldFootballCup2006",
          "A_TrayIcon_Restore", "A_TrayIcon_Help", "A_View_SwitchTo_Browser", "A_Help_QuickStart"})
        EXPECT_NE(FindAction(name), nullptr) << name;
}

// Each case is checked both through ActionCaptionKey and through the stored spec; the first three
// follow "LNG_" plus the action name, while the last four have keys that differ from it.
TEST(ActionCatalogTest, CaptionKeysFollowTheNameExceptForFourActions) {
    const struct {
        const char* action;
        const char* key;
    } cases[] = {
        {"A_Feed_NewFeed", "LNG_A_Feed_NewFeed"},
        {"A_Browse_Go", "LNG_A_Browse_Go"},
        {"A_TrayIcon_Restore", "LNG_A_TrayIcon_Restore"},
        {"A_Folder_New", "LNG_A_Folder_NewFolder"},
        {"A_Folder_Edit", "LNG_A_Folder_EditFolder"},
        {"A_Folder_Delete", "LNG_A_Folder_DeleteFolder"},
        {"A_View_SplitMode_ThreeColums", "LNG_A_View_SplitMode_ThreeColumns"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActionCaptionKey(c.action), c.key);
        EXPECT_EQ(Spec(c.action).captionKey, c.key);
    }
}

// Empty shortcuts are skipped, so the many actions without one are not counted as duplicates.
TEST(ActionCatalogTest, ShortcutsAreUniqueAndWrittenAsKeySequenceText) {
    std::set<std::string_view> seen;
    for (const ActionSpec& spec : ActionCatalog()) {
        if (spec.shortcut.empty())
            continue;
        EXPECT_TRUE(seen.insert(spec.shortcut).second) << spec.shortcut << " twice";
    }
    // The key sequence parser knows "Del", not "Delete".
    EXPECT_EQ(Spec("A_Item_Delete").shortcut, "Del");
    EXPECT_EQ(Spec("A_Feed_CheckFeed").shortcut, "Shift+F5");
    EXPECT_EQ(Spec("A_Feed_CreateGroup").shortcut, "Ctrl+Alt+G");
    // An action without a shortcut holds an empty string.
    EXPECT_TRUE(Spec("A_View_SplitMode_Classic").shortcut.empty());
}

// Pause starts enabled and Resume starts disabled; the hidden special-feed action is also expected
// to start disabled.
TEST(ActionCatalogTest, HiddenAndInitiallyDisabledActions) {
    EXPECT_FALSE(Spec("A_Feed_ResumeChecking").initiallyEnabled);
    EXPECT_FALSE(Spec("A_Feed_ResumeChecking").hidden);
    EXPECT_TRUE(Spec("A_Feed_PauseChecking").initiallyEnabled);
    EXPECT_TRUE(Spec("A_Feeds_Special_OlympicGamesTorino2006").hidden);
    EXPECT_FALSE(Spec("A_Feeds_Special_OlympicGamesTorino2006").initiallyEnabled);
    // Select-all sits in the hidden Edit menu but is reachable from the item lists.
    EXPECT_FALSE(Spec("A_Edit_SelectAll").hidden);

    // The Edit menu is hidden as a whole while its select-all action stays unhidden, so that
    // action is placed but not shown through this menu.
    const MenuSpec* edit = FindMenu("LNG_MainForm_MainMenu_Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hidden);
    EXPECT_THAT(VisibleEntries(FindMenu("LNG_MainForm_MainMenu_Browse")->entries),
                ElementsAre("A_Browse_Home"));
    EXPECT_THAT(VisibleEntries(FindMenu("LNG_MainForm_MainMenu_View_SwitchTo")->entries),
                ElementsAre("A_View_SwitchTo_Feeds", "A_View_SwitchTo_Folders",
                            "A_View_SwitchTo_Search", "A_View_SwitchTo_Links",
                            "A_View_SwitchTo_NewsBins"));
    // Hidden tool-bar entries drop out, while the three separators between the groups stay.
    EXPECT_THAT(VisibleEntries(ToolBarEntries()),
                ElementsAre("A_Feed_NewFeed", "A_Feed_CreateGroup", "-", "A_Item_MarkAsRead",
                            "A_Item_MarkAsUnread", "A_Item_MarkAllAsRead", "-", "A_Feed_CheckFeed",
                            "A_Feed_CheckAllFeeds", "-", "A_Help_Help"));
}

// Every tool-bar action shows its caption as a hint; outside the tool bar the flag varies from
// action to action.
TEST(ActionCatalogTest, ToolBarActionsShowTheirCaptionAsHint) {
    for (const CommandEntry& entry : ToolBarEntries()) {
        if (entry.kind == CommandEntry::Kind::Action) {
            EXPECT_TRUE(Spec(entry.name).hintIsCaption) << entry.name;
        }
    }
    EXPECT_TRUE(Spec("A_Links_DeleteSelected").hintIsCaption);
    EXPECT_TRUE(Spec("A_Browse_Home").hintIsCaption);
    EXPECT_FALSE(Spec("A_Feed_EditFeed").hintIsCaption);
    EXPECT_FALSE(Spec("A_TrayIcon_Help").hintIsCaption);
}

// Covers the menu bar, the tool bar, the tray and all six context-menu kinds, and each context
// menu must have at least one entry.
TEST(ActionCatalogTest, EveryPlacedEntryNamesAKnownActionOrMenu) {
    for (const MenuSpec& menu : MenuBarMenus())
        CheckEntriesExist(menu.entries, std::string(menu.headingKey));
    CheckEntriesExist(ToolBarEntries(), "tool bar");
    CheckEntriesExist(TrayMenuEntries(), "tray");
    for (ContextMenuKind kind : {ContextMenuKind::FeedList, ContextMenuKind::GroupSelector,
                                 ContextMenuKind::ItemList, ContextMenuKind::FolderList,
                                 ContextMenuKind::NewsBinList, ContextMenuKind::NewsBinItemList}) {
        EXPECT_FALSE(ContextMenuEntries(kind).empty());
        CheckEntriesExist(ContextMenuEntries(kind), "context " + std::to_string(int(kind)));
    }
}

// Each string has one character per page in kAllPages order, so "11100" means enabled on Feeds,
// Folders and News bins and off on Search and Links; "00000" is a page-governed action that no
// page enables, which is why has_value is asserted before the comparison.
TEST(ActionCatalogTest, AvailabilityPerPage) {
    // Columns: Feeds, Folders, News bins, Search, Links.
    const struct {
        const char* action;
        const char* pages;
    } cases[] = {
        {"A_Feed_CheckFeed", "10000"},      {"A_File_ImportFromRSS", "10000"},
        {"A_Item_MarkFeedAsRead", "10000"}, {"A_Folder_Delete", "01000"},
        {"A_Newsbin_Edit", "00100"},        {"A_Item_NextItem", "11110"},
        {"A_Item_MarkAllAsRead", "11000"},  {"A_Item_Color_Aqua", "11100"},
        {"A_Item_CopyToNewsBin", "11100"},  {"A_View_SplitMode_ThreeColums", "11100"},
        {"A_Links_OpenSelected", "00001"},  {"A_Browse_Go", "00000"},
        {"A_Browse_CloseTab", "00000"},
    };
    for (const auto& c : cases) {
        for (int page = 0; page < kMainPageCount; ++page) {
            const std::optional<bool> enabled = ActionEnabledOnPage(c.action, kAllPages[page]);
            ASSERT_TRUE(enabled.has_value()) << c.action;
            EXPECT_EQ(*enabled, c.pages[page] == '1') << c.action << " on page " << page;
        }
    }
}

// For the page in front, only its own switch is off: with Folders in front, SwitchTo_Folders gives
// false and the other four give true.
TEST(ActionCatalogTest, OnlyTheSwitchToThePageInFrontIsOff) {
    const char* switches[] = {"A_View_SwitchTo_Feeds", "A_View_SwitchTo_Folders",
                              "A_View_SwitchTo_NewsBins", "A_View_SwitchTo_Search",
                              "A_View_SwitchTo_Links"};
    for (int front = 0; front < kMainPageCount; ++front) {
        for (int target = 0; target < kMainPageCount; ++target)
            EXPECT_EQ(ActionEnabledOnPage(switches[target], kAllPages[front]), front != target)
                << switches[target] << " with page " << front << " in front";
    }
}

// nullopt marks an action the page table does not govern, so page changes leave its state alone;
// an unknown name also gives nullopt and does not throw.
TEST(ActionCatalogTest, PageChangesLeaveGeneralCommandsAlone) {
    for (const char* name : {"A_Feed_NewFeed", "A_Feed_CreateGroup", "A_Folder_New",
                             "A_Newsbin_New", "A_Feed_CheckAllFeeds", "A_Feed_ResumeChecking",
                             "A_File_ProgramProperties", "A_File_Exit", "A_Help_Help",
                             "A_TrayIcon_Restore", "A_Browse_Home", "A_Edit_SelectAll"}) {
        for (MainPage page : kAllPages)
            EXPECT_EQ(ActionEnabledOnPage(name, page), std::nullopt) << name;
    }
    EXPECT_EQ(ActionEnabledOnPage("A_No_Such_Action", MainPage::Feeds), std::nullopt);
}
