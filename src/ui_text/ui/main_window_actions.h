#pragma once

#include "core/main_page.h"
#include "ui_text/action_catalog.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

/// The main window's command set: one QAction per `ActionCatalog()` entry, shared by the menu
/// bar, the tool bar, the context menus and the tray menu. It only creates and labels the
/// actions; the main window connects their `triggered` signals. Main thread only.
class MainWindowActions : public QObject {
    Q_OBJECT
public:
    /// Creates every action as a child of `window` (objectName = the action name) and adds it
    /// to `window`, so shortcuts work wherever that window has the focus, also for actions
    /// whose menu is hidden or not built. `window` also owns this object.
    explicit MainWindowActions(QWidget* window);

    /// The action named `name`. Throws std::out_of_range for a name the catalog lacks: a
    /// misspelt name is a programming error that must not pass silently.
    [[nodiscard]] QAction* Action(std::string_view name) const;

    /// Fills `bar` with the drop-down menus and their sub-menus. Each QMenu's objectName is
    /// its heading key.
    void BuildMenuBar(QMenuBar* bar);
    /// A new tool bar owned by `parent`, objectName "MainToolBar".
    [[nodiscard]] QToolBar* BuildToolBar(QWidget* parent);
    /// A new pop-up menu for a list, owned by `parent`.
    [[nodiscard]] QMenu* BuildContextMenu(ContextMenuKind kind, QWidget* parent);
    /// A new tray menu owned by `parent`, headed by a disabled title entry with the program's
    /// short name in bold.
    [[nodiscard]] QMenu* BuildTrayMenu(QWidget* parent);

    /// Enables and disables the actions the page in front decides; the rest keep their state.
    void ApplyPage(MainPage page);

    /// Puts the interface texts of the current language on every action (hidden ones too) and
    /// on every menu heading built so far; menus built later get their headings at once. Meant
    /// to run once at start: a language chosen later applies from the next start.
    ///
    /// Then gives the menu bar's headings and the entries of each of its menus and sub-menus
    /// a keyboard mnemonic (`WithMnemonics`): a language text may carry its own "&", else the
    /// letter is derived from the text. An action shared with the tray or a context menu keeps
    /// the letter its menu-bar menu gave it.
    void BindTexts();

private:
    void AssignMnemonics();
    /// The letters and digits that an action's Alt+key shortcut uses.
    [[nodiscard]] QSet<QChar> AltLetterShortcuts() const;

    QMenu* AddMenu(QMenu* menu, std::string_view headingKey);
    void Populate(QMenu* menu, std::span<const CommandEntry> entries);
    void SetHeading(QMenu* menu, std::string_view headingKey) const;

    std::map<std::string, QAction*, std::less<>> m_actions;
    std::vector<std::pair<QPointer<QMenu>, std::string>> m_headings;
    QPointer<QMenuBar> m_menuBar;
    bool m_textsBound = false;
};
