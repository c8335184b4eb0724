/*
 * Holds the program's commands as compile-time tables and serves them through lookup functions.
 * The tables cover every action with its shortcut and flags; the entries of the menu bar, its
 * submenus, the tool bar, the context menus and the tray menu; and the rows saying on which pages
 * an action is enabled. `ActionCatalog` turns `kRawActions` once into `ActionSpec` records, each
 * with a caption key from `ActionCaptionKey`. Menu entries name actions by action name and
 * submenus by heading key, which `FindMenu` resolves. The `static_assert`s stop the build if any
 * table names an unknown action or submenu, or if an availability row is malformed. So an action
 * must be added to `kRawActions` before any other table may name it.
 */
#include "ui_text/action_catalog.h"

#include <algorithm>
#include <array>

namespace {

// Flags combine with bitwise OR and are tested with `&` when the catalog is built.
enum ActionFlag : unsigned {
    kHint = 1,     // caption is also the hint: the action sits on the tool bar or a button
    kHidden = 2,   // kept for its texts only; no menu or bar shows it
    kDisabled = 4, // starts disabled
};

// An empty shortcut means none. Flags 0 means a visible action that starts enabled and whose
// caption is not also its hint.
struct RawAction {
    std::string_view name;
    std::string_view shortcut;
    unsigned flags = 0;
};

// In menu-bar order, then the actions that live only elsewhere (tray).
constexpr RawAction kRawActions[] = {
    {"A_File_ImportFromOPML", ""},
    {"A_File_ImportFromRSS", ""},
    {"A_File_Synchronisation", ""},
    {"A_File_CompactDatabase", ""},
    {"A_File_Export_FeedListToOPML", ""},
    {"A_File_Export_FeedToRSS", ""},
    {"A_File_ProgramProperties", "Ctrl+Shift+P"},
    {"A_File_Exit", "Alt+X"},

    {"A_Edit_Copy", ""},
    {"A_Edit_Cut", ""},
    {"A_Edit_Paste", ""},
    {"A_Edit_SelectAll", "Ctrl+A"},

    {"A_Feed_CreateGroup", "Ctrl+Alt+G", kHint},
    {"A_Feed_EditGroup", "Ctrl+Alt+E"},
    {"A_Feed_DeleteGroup", "Ctrl+Alt+R"},
    {"A_Feed_NewFeed", "Ctrl+N", kHint},
    {"A_Feed_EditFeed", "Ctrl+E"},
    {"A_Feed_DeleteFeed", "Ctrl+R"},
    {"A_Feed_FeedInfo", ""},
    {"A_Feed_CheckFeed", "Shift+F5", kHint},
    {"A_Feed_CheckAllFeeds", "F5", kHint},
    {"A_Feed_PauseChecking", ""},
    // Checking runs at start, so only pausing is offered until the user pauses.
    {"A_Feed_ResumeChecking", "", kDisabled},
    {"A_Feed_Skip", ""},

    {"A_Feed_Special_NewFeedLJ", ""},
    {"A_Feed_Special_YahooGroups", ""},
    {"A_Feed_Special_LocalOPML", ""},
    {"A_Feeds_WorldFootballCup2006", "", kHint | kHidden},
    {"A_Feeds_Special_OlympicGamesTorino2006", "", kHint | kHidden | kDisabled},

    {"A_Folder_New", "Ctrl+Shift+N"},
    {"A_Folder_Edit", "Ctrl+Shift+E"},
    {"A_Folder_Delete", "Ctrl+Shift+R"},

    {"A_Newsbin_New", ""},
    {"A_Newsbin_Edit", ""},
    {"A_Newsbin_Delete", ""},

    {"A_Item_NextItem", "Alt+N"},
    {"A_Item_PreviousItem", "Alt+P"},
    {"A_Item_NextUnreadItem", "Alt+U"},
    {"A_Item_PlayMedia", "Alt+Return"},
    {"A_Item_MarkAsRead", "Ctrl+M", kHint},
    {"A_Item_MarkAsUnread", "Ctrl+U", kHint},
    {"A_Item_MarkAllAsRead", "Ctrl+Shift+M", kHint},
    {"A_Item_MarkFeedAsRead", "Ctrl+Shift+F"},
    {"A_Item_Color_None", ""},
    {"A_Item_Color_Red", ""},
    {"A_Item_Color_Green", ""},
    {"A_Item_Color_Blue", ""},
    {"A_Item_Color_Yellow", ""},
    {"A_Item_Color_Fuchsia", ""},
    {"A_Item_Color_Aqua", ""},
    {"A_Item_CopyToNewsBin", ""},
    {"A_Item_Delete", "Del"},

    {"A_Links_SelectAll", "", kHint},
    {"A_Links_DeselectAll", "", kHint},
    {"A_Links_OpenSelected", "", kHint},
    {"A_Links_DeleteSelected", "", kHint},

    // Of the browsing commands only Home does anything; the rest are kept so that their texts
    // are bound like every other action's, and stay out of sight.
    {"A_Browse_NewTab", "", kHint | kHidden},
    {"A_Browse_CloseTab", "", kHint | kHidden | kDisabled},
    {"A_Browse_Go", "", kHint | kHidden | kDisabled},
    {"A_Browse_Back", "", kHint | kHidden | kDisabled},
    {"A_Browse_Forward", "", kHint | kHidden | kDisabled},
    {"A_Browse_Stop", "", kHint | kHidden | kDisabled},
    {"A_Browse_Refresh", "", kHint | kHidden | kDisabled},
    {"A_Browse_Home", "", kHint},

    {"A_View_SwitchTo_Feeds", "Ctrl+Alt+F"},
    {"A_View_SwitchTo_Folders", "Ctrl+Alt+O"},
    {"A_View_SwitchTo_Search", "Ctrl+Alt+S"},
    {"A_View_SwitchTo_Browser", "Ctrl+Alt+B", kHidden},
    {"A_View_SwitchTo_Links", "Ctrl+Alt+L"},
    {"A_View_SwitchTo_NewsBins", "Ctrl+Alt+N"},
    {"A_View_SplitMode_Classic", ""},
    {"A_View_SplitMode_ThreeColums", ""},

    {"A_Help_Help", "F1", kHint},
    {"A_Help_HelpContents", "Ctrl+F1"},
    {"A_Help_TipOfTheDay", ""},
    {"A_Help_QuickStart", "", kHidden},
    {"A_Help_WebSite", "Ctrl+Alt+W"},
    {"A_Help_EMail", ""},
    {"A_Help_About", "Ctrl+Alt+A"},

    {"A_TrayIcon_Restore", ""},
    {"A_TrayIcon_Help", ""},
};

// Maps an action name to its language key where that key is not simply "LNG_" followed by the
// name.
struct KeyException {
    std::string_view action;
    std::string_view key;
};

// The language files name these four differently from their actions (and spell "Columns"
// correctly where the action name does not), so their keys cannot be derived from the name.
constexpr KeyException kKeyExceptions[] = {
    {"A_Folder_New", "LNG_A_Folder_NewFolder"},
    {"A_Folder_Edit", "LNG_A_Folder_EditFolder"},
    {"A_Folder_Delete", "LNG_A_Folder_DeleteFolder"},
    {"A_View_SplitMode_ThreeColums", "LNG_A_View_SplitMode_ThreeColumns"},
};

using Kind = CommandEntry::Kind;

// `Act` gives a plain action entry. `IconOnly` also sets the fourth field of `CommandEntry`; only
// tool bar entries use it here.
constexpr CommandEntry Act(std::string_view name) {
    return {Kind::Action, name};
}
constexpr CommandEntry IconOnly(std::string_view name) {
    return {Kind::Action, name, false, true};
}
// The name of a submenu entry is a heading key; it must appear in `kSubMenus`, or the build fails.
constexpr CommandEntry Sub(std::string_view headingKey) {
    return {Kind::SubMenu, headingKey};
}
// `kHiddenSep` differs from `kSep` only in its third field being true.
constexpr CommandEntry kSep{Kind::Separator, {}};
constexpr CommandEntry kHiddenSep{Kind::Separator, {}, true};

// Sub entries here and in the other menus open the submenu of that heading from `kSubMenus`.
constexpr CommandEntry kFileMenu[] = {
    // The same import as the Feed menu's, beside the export of the same list.
    Act("A_File_ImportFromOPML"),
    Act("A_File_ImportFromRSS"),
    Sub("LNG_MainForm_MainMenu_File_Export"),
    kSep,
    Act("A_File_Synchronisation"),
    kSep,
    Act("A_File_CompactDatabase"),
    kSep,
    Act("A_File_ProgramProperties"),
    kSep,
    Act("A_File_Exit"),
};
constexpr CommandEntry kFileExportMenu[] = {
    Act("A_File_Export_FeedListToOPML"),
    Act("A_File_Export_FeedToRSS"),
};
constexpr CommandEntry kEditMenu[] = {
    Act("A_Edit_Copy"), Act("A_Edit_Cut"), Act("A_Edit_Paste"), kSep, Act("A_Edit_SelectAll"),
};
constexpr CommandEntry kFeedMenu[] = {
    Act("A_Feed_CreateGroup"),
    Act("A_Feed_EditGroup"),
    Act("A_Feed_DeleteGroup"),
    kSep,
    Act("A_Feed_NewFeed"),
    Sub("LNG_MainForm_MainMenu_Feed_Special"),
    Act("A_Feed_EditFeed"),
    Act("A_Feed_DeleteFeed"),
    kSep,
    Act("A_Feed_FeedInfo"),
    kSep,
    Act("A_Feed_CheckFeed"),
    Act("A_Feed_CheckAllFeeds"),
    Act("A_Feed_PauseChecking"),
    Act("A_Feed_ResumeChecking"),
    Act("A_Feed_Skip"),
};
// The separator before the hidden entry ends the menu; the menu drops trailing separators.
constexpr CommandEntry kFeedSpecialMenu[] = {
    Act("A_Feed_Special_NewFeedLJ"),
    Act("A_Feed_Special_YahooGroups"),
    kSep,
    Act("A_Feed_Special_LocalOPML"),
    kSep,
    Act("A_Feeds_WorldFootballCup2006"),
};
constexpr CommandEntry kFolderMenu[] = {
    Act("A_Folder_New"),
    Act("A_Folder_Edit"),
    Act("A_Folder_Delete"),
};
constexpr CommandEntry kNewsBinMenu[] = {
    Act("A_Newsbin_New"),
    Act("A_Newsbin_Edit"),
    Act("A_Newsbin_Delete"),
};
constexpr CommandEntry kItemMenu[] = {
    Act("A_Item_NextItem"),
    Act("A_Item_PreviousItem"),
    Act("A_Item_NextUnreadItem"),
    Act("A_Item_PlayMedia"),
    kSep,
    Act("A_Item_MarkAsRead"),
    Act("A_Item_MarkAsUnread"),
    Act("A_Item_MarkAllAsRead"),
    Act("A_Item_MarkFeedAsRead"),
    kSep,
    Sub("LNG_MainForm_MainMenu_Item_Color"),
    kSep,
    Act("A_Item_CopyToNewsBin"),
    kSep,
    Act("A_Item_Delete"),
};
constexpr CommandEntry kItemColorMenu[] = {
    Act("A_Item_Color_None"), Act("A_Item_Color_Red"),    Act("A_Item_Color_Green"),
    Act("A_Item_Color_Blue"), Act("A_Item_Color_Yellow"), Act("A_Item_Color_Fuchsia"),
    Act("A_Item_Color_Aqua"),
};
constexpr CommandEntry kLinksMenu[] = {
    Act("A_Links_SelectAll"),
    Act("A_Links_DeselectAll"),
    kSep,
    Act("A_Links_OpenSelected"),
    kSep,
    Act("A_Links_DeleteSelected"),
};
// Its separators are the hidden kind, because every action between them except Home carries
// `kHidden`.
constexpr CommandEntry kBrowseMenu[] = {
    Act("A_Browse_NewTab"), Act("A_Browse_CloseTab"), kHiddenSep,
    Act("A_Browse_Back"),   Act("A_Browse_Forward"),  kHiddenSep,
    Act("A_Browse_Stop"),   Act("A_Browse_Refresh"),  kHiddenSep,
    Act("A_Browse_Home"),
};
// The View menu holds nothing but its two submenus.
constexpr CommandEntry kViewMenu[] = {
    Sub("LNG_MainForm_MainMenu_View_SwitchTo"),
    Sub("LNG_MainForm_MainMenu_View_SplitMode"),
};
constexpr CommandEntry kViewSwitchToMenu[] = {
    Act("A_View_SwitchTo_Feeds"),   Act("A_View_SwitchTo_Folders"), Act("A_View_SwitchTo_Search"),
    Act("A_View_SwitchTo_Browser"), Act("A_View_SwitchTo_Links"),   Act("A_View_SwitchTo_NewsBins"),
};
constexpr CommandEntry kViewSplitModeMenu[] = {
    Act("A_View_SplitMode_Classic"),
    Act("A_View_SplitMode_ThreeColums"),
};
constexpr CommandEntry kHelpMenu[] = {
    Act("A_Help_Help"),
    Act("A_Help_HelpContents"),
    Act("A_Help_TipOfTheDay"),
    Act("A_Help_QuickStart"),
    kSep,
    Act("A_Help_WebSite"),
    Act("A_Help_EMail"),
    kSep,
    Act("A_Help_About"),
};

// The second field is true only for Edit, the heading that stays out of sight.
constexpr MenuSpec kMenuBar[] = {
    {"LNG_MainForm_MainMenu_File", false, kFileMenu},
    // The clipboard commands have no behaviour, so the heading stays out of sight; select-all
    // still reaches the user through the item lists' context menus and its shortcut.
    {"LNG_MainForm_MainMenu_Edit", true, kEditMenu},
    {"LNG_MainForm_MainMenu_Feed", false, kFeedMenu},
    {"LNG_MainForm_MainMenu_Folder", false, kFolderMenu},
    {"LNG_MainForm_MainMenu_NewsBin", false, kNewsBinMenu},
    {"LNG_MainForm_MainMenu_Item", false, kItemMenu},
    {"LNG_MainForm_MainMenu_Links", false, kLinksMenu},
    {"LNG_MainForm_MainMenu_Browse", false, kBrowseMenu},
    {"LNG_MainForm_MainMenu_View", false, kViewMenu},
    {"LNG_MainForm_MainMenu_Help", false, kHelpMenu},
};

// `FindMenu` searches these after the menu bar. Each heading key a `Sub` entry names must occur
// here exactly as written.
constexpr MenuSpec kSubMenus[] = {
    {"LNG_MainForm_MainMenu_File_Export", false, kFileExportMenu},
    {"LNG_MainForm_MainMenu_Feed_Special", false, kFeedSpecialMenu},
    {"LNG_MainForm_MainMenu_Item_Color", false, kItemColorMenu},
    {"LNG_MainForm_MainMenu_View_SwitchTo", false, kViewSwitchToMenu},
    {"LNG_MainForm_MainMenu_View_SplitMode", false, kViewSplitModeMenu},
};

// Ends with a hidden separator before an action flagged `kHidden`.
constexpr CommandEntry kToolBar[] = {
    Act("A_Feed_NewFeed"),
    Act("A_Feed_CreateGroup"),
    kSep,
    IconOnly("A_Item_MarkAsRead"),
    IconOnly("A_Item_MarkAsUnread"),
    IconOnly("A_Item_MarkAllAsRead"),
    kSep,
    Act("A_Feed_CheckFeed"),
    Act("A_Feed_CheckAllFeeds"),
    kSep,
    IconOnly("A_Help_Help"),
    kHiddenSep,
    Act("A_Feeds_WorldFootballCup2006"),
};

// The folder and news bin context menus have no tables of their own; `ContextMenuEntries` hands
// back those menus' entries from the menu bar.
constexpr CommandEntry kFeedListMenu[] = {
    Act("A_Feed_CheckAllFeeds"), Act("A_Feed_CheckFeed"), kSep,
    Act("A_Feed_NewFeed"),       Act("A_Feed_EditFeed"),  Act("A_Feed_DeleteFeed"),
    Act("A_Feed_FeedInfo"),
};
constexpr CommandEntry kGroupSelectorMenu[] = {
    Act("A_Feed_CreateGroup"),
    Act("A_Feed_EditGroup"),
    Act("A_Feed_DeleteGroup"),
};
constexpr CommandEntry kItemListMenu[] = {
    Act("A_Item_PlayMedia"),     kSep,
    Act("A_Edit_SelectAll"),     kSep,
    Act("A_Item_MarkAsRead"),    Act("A_Item_MarkAsUnread"),
    Act("A_Item_MarkAllAsRead"), kSep,
    Act("A_Item_CopyToNewsBin"), kSep,
    Act("A_Item_Delete"),        kSep,
    Act("A_Item_Color_None"),    Act("A_Item_Color_Red"),
    Act("A_Item_Color_Green"),   Act("A_Item_Color_Blue"),
    Act("A_Item_Color_Yellow"),  Act("A_Item_Color_Fuchsia"),
    Act("A_Item_Color_Aqua"),
};
constexpr CommandEntry kNewsBinItemListMenu[] = {
    Act("A_Edit_SelectAll"),     kSep,
    Act("A_Item_Color_None"),    Act("A_Item_Color_Red"),
    Act("A_Item_Color_Green"),   Act("A_Item_Color_Blue"),
    Act("A_Item_Color_Yellow"),  Act("A_Item_Color_Fuchsia"),
    Act("A_Item_Color_Aqua"),    kSep,
    Act("A_Item_CopyToNewsBin"), kSep,
    Act("A_Item_Delete"),
};

// The tray's own actions sit beside the shared checking and exit actions.
constexpr CommandEntry kTrayMenu[] = {
    Act("A_TrayIcon_Restore"),
    kSep,
    Act("A_TrayIcon_Help"),
    Act("A_Feed_CheckAllFeeds"),
    Act("A_Feed_PauseChecking"),
    Act("A_Feed_ResumeChecking"),
    kSep,
    Act("A_File_Exit"),
};

// The position of each character is the page's index in `MainPage`, which `ActionEnabledOnPage`
// uses as the column.
struct PageAvailability {
    std::string_view action;
    // One character per page in tab order (Feeds, Folders, News bins, Search, Links):
    // '1' enabled, '0' disabled.
    std::string_view pages;
};

// An action without a row here gets no answer from `ActionEnabledOnPage`. Example: "01000" enables
// an action only on the Folders page, and "00000" disables it on every page.
constexpr PageAvailability kAvailability[] = {
    // Commands about the selected feed or group exist only beside the feed list.
    {"A_File_Export_FeedListToOPML", "10000"},
    {"A_File_Export_FeedToRSS", "10000"},
    {"A_File_ImportFromRSS", "10000"},
    {"A_Feed_EditGroup", "10000"},
    {"A_Feed_DeleteGroup", "10000"},
    {"A_Feed_EditFeed", "10000"},
    {"A_Feed_DeleteFeed", "10000"},
    {"A_Feed_FeedInfo", "10000"},
    {"A_Feed_CheckFeed", "10000"},
    {"A_Item_MarkFeedAsRead", "10000"},
    {"A_Folder_Edit", "01000"},
    {"A_Folder_Delete", "01000"},
    {"A_Item_NextItem", "11110"},
    {"A_Item_PreviousItem", "11110"},
    {"A_Item_NextUnreadItem", "10000"},
    {"A_Item_PlayMedia", "10000"},
    {"A_Item_MarkAsRead", "11000"},
    {"A_Item_MarkAsUnread", "11000"},
    {"A_Item_MarkAllAsRead", "11000"},
    {"A_Item_Delete", "11100"},
    {"A_Item_Color_None", "11100"},
    {"A_Item_Color_Red", "11100"},
    {"A_Item_Color_Green", "11100"},
    {"A_Item_Color_Blue", "11100"},
    {"A_Item_Color_Yellow", "11100"},
    {"A_Item_Color_Fuchsia", "11100"},
    {"A_Item_Color_Aqua", "11100"},
    {"A_Item_CopyToNewsBin", "11100"},
    {"A_Links_SelectAll", "00001"},
    {"A_Links_DeselectAll", "00001"},
    {"A_Links_OpenSelected", "00001"},
    {"A_Links_DeleteSelected", "00001"},
    {"A_View_SplitMode_Classic", "11100"},
    {"A_View_SplitMode_ThreeColums", "11100"},
    // A page's own switch is off while it is in front.
    {"A_View_SwitchTo_Feeds", "01111"},
    {"A_View_SwitchTo_Folders", "10111"},
    {"A_View_SwitchTo_NewsBins", "11011"},
    {"A_View_SwitchTo_Search", "11101"},
    {"A_View_SwitchTo_Links", "11110"},
    {"A_Newsbin_Edit", "00100"},
    {"A_Newsbin_Delete", "00100"},
    {"A_Browse_Go", "00000"},
    {"A_Browse_Back", "00000"},
    {"A_Browse_Forward", "00000"},
    {"A_Browse_Stop", "00000"},
    {"A_Browse_Refresh", "00000"},
    {"A_Browse_CloseTab", "00000"},
};

// A misspelt name in any of the tables above would otherwise surface only as a missing menu
// entry or an action that never changes state, so the build checks them.
constexpr bool IsAction(std::string_view name) {
    // A linear search over `kRawActions`, constexpr so the `static_assert`s below can use it.
    return std::any_of(std::begin(kRawActions), std::end(kRawActions),
                       [name](const RawAction& raw) { return raw.name == name; });
}
constexpr bool IsSubMenu(std::string_view headingKey) {
    return std::any_of(
        std::begin(kSubMenus), std::end(kSubMenus),
        [headingKey](const MenuSpec& menu) { return menu.headingKey == headingKey; });
}
// A separator passes only with an empty name. A kind outside the three handled cases fails the
// check.
constexpr bool AllKnown(std::span<const CommandEntry> entries) {
    return std::all_of(entries.begin(), entries.end(), [](const CommandEntry& entry) {
        switch (entry.kind) {
        case Kind::Action:
            return IsAction(entry.name);
        case Kind::SubMenu:
            return IsSubMenu(entry.name);
        case Kind::Separator:
            return entry.name.empty();
        }
        return false;
    });
}
constexpr bool AllMenusKnown(std::span<const MenuSpec> menus) {
    return std::all_of(menus.begin(), menus.end(),
                       [](const MenuSpec& menu) { return AllKnown(menu.entries); });
}

static_assert(AllMenusKnown(kMenuBar) && AllMenusKnown(kSubMenus));
static_assert(AllKnown(kToolBar) && AllKnown(kTrayMenu) && AllKnown(kFeedListMenu) &&
              AllKnown(kGroupSelectorMenu) && AllKnown(kItemListMenu) &&
              AllKnown(kNewsBinItemListMenu));
// Each row must name a known action and hold exactly `kMainPageCount` characters, each '0' or '1'.
static_assert(std::all_of(std::begin(kAvailability), std::end(kAvailability),
                          [](const PageAvailability& row) {
                              return IsAction(row.action) &&
                                     row.pages.size() == static_cast<size_t>(kMainPageCount) &&
                                     row.pages.find_first_not_of("01") == std::string_view::npos;
                          }));
// Only the action names are checked; the language keys are not.
static_assert(std::all_of(std::begin(kKeyExceptions), std::end(kKeyExceptions),
                          [](const KeyException& exception) {
                              return IsAction(exception.action);
                          }));

} // namespace

// Example: "A_Feed_NewFeed" gives "LNG_A_Feed_NewFeed", while "A_Folder_New" takes its exception
// and gives "LNG_A_Folder_NewFolder".
std::string ActionCaptionKey(std::string_view actionName) {
    for (const KeyException& exception : kKeyExceptions) {
        if (exception.action == actionName)
            return std::string(exception.key);
    }
    std::string key = "LNG_";
    key.append(actionName);
    return key;
}

const std::vector<ActionSpec>& ActionCatalog() {
    // A function-local static is built on first call and then kept, so the returned reference
    // stays valid and so do the pointers `FindAction` hands out into it.
    static const std::vector<ActionSpec> catalog = [] {
        std::vector<ActionSpec> specs;
        specs.reserve(std::size(kRawActions));
        for (const RawAction& raw : kRawActions) {
            // `kHint` sets the hint field and `kHidden` the hidden field. Enabled is the opposite
            // of `kDisabled`, so actions start enabled unless flagged.
            specs.push_back({raw.name, ActionCaptionKey(raw.name), (raw.flags & kHint) != 0,
                             raw.shortcut, (raw.flags & kHidden) != 0,
                             (raw.flags & kDisabled) == 0});
        }
        return specs;
    }();
    return catalog;
}

// A linear search in catalog order; nullptr for a name the catalog lacks.
const ActionSpec* FindAction(std::string_view name) {
    const std::vector<ActionSpec>& catalog = ActionCatalog();
    const auto found = std::find_if(catalog.begin(), catalog.end(),
                                    [name](const ActionSpec& spec) { return spec.name == name; });
    return found == catalog.end() ? nullptr : &*found;
}

std::span<const MenuSpec> MenuBarMenus() {
    return kMenuBar;
}

// The menu bar's headings are searched first, then the submenus'; nullptr when neither has the
// key.
const MenuSpec* FindMenu(std::string_view headingKey) {
    for (std::span<const MenuSpec> menus :
         {std::span<const MenuSpec>(kMenuBar), std::span<const MenuSpec>(kSubMenus)}) {
        for (const MenuSpec& menu : menus) {
            if (menu.headingKey == headingKey)
                return &menu;
        }
    }
    return nullptr;
}

std::span<const CommandEntry> ToolBarEntries() {
    return kToolBar;
}

// A kind outside the handled cases gets an empty span.
std::span<const CommandEntry> ContextMenuEntries(ContextMenuKind kind) {
    switch (kind) {
    case ContextMenuKind::FeedList:
        return kFeedListMenu;
    case ContextMenuKind::GroupSelector:
        return kGroupSelectorMenu;
    case ContextMenuKind::ItemList:
        return kItemListMenu;
    case ContextMenuKind::FolderList:
        return kFolderMenu;
    case ContextMenuKind::NewsBinList:
        return kNewsBinMenu;
    case ContextMenuKind::NewsBinItemList:
        return kNewsBinItemListMenu;
    }
    return {};
}

std::span<const CommandEntry> TrayMenuEntries() {
    return kTrayMenu;
}

// A page outside the table's columns, or an action with no row, gives no value. Example:
// "A_Item_Delete" on the Search page reads the fourth character of "11100", which is '0', so the
// answer is false.
std::optional<bool> ActionEnabledOnPage(std::string_view action, MainPage page) {
    const int column = static_cast<int>(page);
    if (column < 0 || column >= kMainPageCount)
        return std::nullopt;
    for (const PageAvailability& row : kAvailability) {
        if (row.action == action)
            return row.pages[static_cast<size_t>(column)] == '1';
    }
    return std::nullopt;
}
