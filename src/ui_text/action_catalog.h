#pragma once

#include "core/main_page.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One command of the main window. The widget layer creates exactly one QAction per entry and
/// every menu, the tool bar, the context menus and the tray menu share that object.
struct ActionSpec {
    std::string_view name;      ///< also the QAction's objectName
    std::string captionKey;     ///< interface-string key of the caption
    bool hintIsCaption = false; ///< the caption doubles as tool tip and status tip
    std::string_view shortcut;  ///< portable QKeySequence text ("Ctrl+Alt+G"); empty: none
    bool hidden = false;        ///< never shown in any menu or bar, yet still captioned
    bool initiallyEnabled = true;
};

/// Every action of the main window, grouped by menu. Built once; safe to read from any thread.
[[nodiscard]] const std::vector<ActionSpec>& ActionCatalog();

/// The entry named `name`, or null when there is none.
[[nodiscard]] const ActionSpec* FindAction(std::string_view name);

/// "LNG_" + the action name, except for the few actions whose keys were spelled differently
/// from their names (the folder actions and the three-column layout).
[[nodiscard]] std::string ActionCaptionKey(std::string_view actionName);

/// One position in a menu or on the tool bar.
struct CommandEntry {
    enum class Kind { Action, Separator, SubMenu };
    Kind kind = Kind::Separator;
    /// The action name, or for a sub-menu its heading key; empty for a separator.
    std::string_view name;
    /// Separators only: an action's visibility is its own `ActionSpec::hidden`, wherever it is
    /// placed, so it cannot disagree between menu and tool bar.
    bool hidden = false;
    /// Tool bar only: show the icon without the caption.
    bool iconOnly = false;
};

/// A drop-down menu of the menu bar or one of its sub-menus, named by its heading key.
struct MenuSpec {
    std::string_view headingKey;
    bool hidden = false;
    std::span<const CommandEntry> entries;
};

/// The menu bar's headings, left to right.
[[nodiscard]] std::span<const MenuSpec> MenuBarMenus();

/// A menu of the menu bar or a sub-menu by its heading key, or null.
[[nodiscard]] const MenuSpec* FindMenu(std::string_view headingKey);

/// The main tool bar, left to right.
[[nodiscard]] std::span<const CommandEntry> ToolBarEntries();

enum class ContextMenuKind {
    FeedList,
    GroupSelector,
    ItemList,
    FolderList,
    NewsBinList,
    NewsBinItemList
};

/// The entries of the pop-up menu shown on a list of the main window. `ItemList` serves the
/// item lists of both the Feeds and the Folders page.
[[nodiscard]] std::span<const CommandEntry> ContextMenuEntries(ContextMenuKind kind);

/// The tray icon's menu below its title.
[[nodiscard]] std::span<const CommandEntry> TrayMenuEntries();

/// The tray menu's title: the program's short name, never translated.
inline constexpr std::string_view kTrayMenuTitle = "Nimbrel";

/// Whether `action` is enabled while `page` is in front. nullopt: page changes leave the
/// action as it is (creating things, checking all feeds, file, help and tray commands).
[[nodiscard]] std::optional<bool> ActionEnabledOnPage(std::string_view action, MainPage page);
