/*
 * Builds the main window's commands and every menu, the tool bar, the context menus and the tray
 * menu from the action catalog, and keeps their captions and enabled states current. The
 * constructor makes one QAction per catalog entry, owned by the window and looked up by name; each
 * builder then inserts those same objects, so a caption, shortcut or enabled state changed on one
 * action shows in every place it appears. Each menu is recorded in m_headings as it is made, so
 * BindTexts can retitle it and AssignMnemonics can mark each menu's entries as its own group.
 * Asking for an unknown action or sub-menu name throws std::out_of_range.
 */
#include "ui_text/ui/main_window_actions.h"

#include "core/language.h"
#include "ui_text/mnemonics.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <stdexcept>

namespace {

// Pairs an action name with a desktop-theme icon name and the QStyle picture used when the theme
// has no such icon.
struct IconChoice {
    std::string_view action;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// The desktop theme's icon where there is one, else the style's nearest picture, so the
// icon-only tool buttons are never blank.
constexpr IconChoice kIcons[] = {
    {"A_File_ImportFromRSS", "document-open", QStyle::SP_DialogOpenButton},
    {"A_File_Export_FeedListToOPML", "document-save-as", QStyle::SP_DialogSaveButton},
    {"A_File_Export_FeedToRSS", "document-save-as", QStyle::SP_DialogSaveButton},
    {"A_File_ProgramProperties", "document-properties", QStyle::SP_FileDialogDetailedView},
    {"A_File_Exit", "application-exit", QStyle::SP_DialogCloseButton},
    {"A_Feed_CreateGroup", "folder-new", QStyle::SP_FileDialogNewFolder},
    {"A_Feed_NewFeed", "document-new", QStyle::SP_FileIcon},
    {"A_Feed_DeleteFeed", "edit-delete", QStyle::SP_TrashIcon},
    {"A_Feed_FeedInfo", "dialog-information", QStyle::SP_MessageBoxInformation},
    {"A_Feed_CheckFeed", "view-refresh", QStyle::SP_BrowserReload},
    {"A_Feed_CheckAllFeeds", "mail-send-receive", QStyle::SP_BrowserReload},
    {"A_Feed_PauseChecking", "media-playback-pause", QStyle::SP_MediaPause},
    {"A_Feed_ResumeChecking", "media-playback-start", QStyle::SP_MediaPlay},
    {"A_Feed_Skip", "media-skip-forward", QStyle::SP_MediaSkipForward},
    {"A_Folder_New", "folder-new", QStyle::SP_FileDialogNewFolder},
    {"A_Item_NextItem", "go-next", QStyle::SP_ArrowForward},
    {"A_Item_PreviousItem", "go-previous", QStyle::SP_ArrowBack},
    {"A_Item_MarkAsRead", "mail-mark-read", QStyle::SP_DialogApplyButton},
    {"A_Item_MarkAsUnread", "mail-mark-unread", QStyle::SP_DialogResetButton},
    {"A_Item_MarkAllAsRead", "mail-mark-all-read", QStyle::SP_DialogYesButton},
    {"A_Item_Delete", "edit-delete", QStyle::SP_TrashIcon},
    {"A_Browse_Back", "go-previous", QStyle::SP_ArrowBack},
    {"A_Browse_Forward", "go-next", QStyle::SP_ArrowForward},
    {"A_Browse_Stop", "process-stop", QStyle::SP_BrowserStop},
    {"A_Browse_Refresh", "view-refresh", QStyle::SP_BrowserReload},
    {"A_Browse_Home", "go-home", QStyle::SP_DirHomeIcon},
    {"A_Help_Help", "help-contents", QStyle::SP_DialogHelpButton},
    {"A_Help_HelpContents", "help-contents", QStyle::SP_DialogHelpButton},
    {"A_Help_About", "help-about", QStyle::SP_MessageBoxInformation},
    {"A_TrayIcon_Help", "help-contents", QStyle::SP_DialogHelpButton},
};

// Pairs a colour-marking action with the solid colour its menu icon shows.
struct Swatch {
    std::string_view action;
    QRgb colour;
};

// The colours the item lists paint rows with, so the menu shows what each entry does.
constexpr Swatch kSwatches[] = {
    {"A_Item_Color_Red", qRgb(255, 0, 0)},       {"A_Item_Color_Green", qRgb(0, 128, 0)},
    {"A_Item_Color_Blue", qRgb(0, 0, 255)},      {"A_Item_Color_Yellow", qRgb(255, 255, 0)},
    {"A_Item_Color_Fuchsia", qRgb(255, 0, 255)}, {"A_Item_Color_Aqua", qRgb(0, 255, 255)},
};

// The icon table is searched first, then the swatches, and the first match wins; an action in
// neither gets a null QIcon and so shows no icon.
QIcon IconFor(std::string_view action, const QStyle* style) {
    for (const IconChoice& choice : kIcons) {
        if (choice.action == action)
            return QIcon::fromTheme(QString::fromLatin1(choice.themeName),
                                    style->standardIcon(choice.fallback));
    }
    for (const Swatch& swatch : kSwatches) {
        if (swatch.action == action) {
            // A 16×16 square filled with the swatch colour serves as the icon.
            QPixmap pixmap(16, 16);
            pixmap.fill(QColor::fromRgb(swatch.colour));
            return QIcon(pixmap);
        }
    }
    return {};
}

// The string copy adds the terminating null that c_str needs, which a string_view need not carry.
QString Text(std::string_view key) {
    return translate(std::string(key).c_str());
}

// The explicit length lets an unterminated view be converted; names and shortcut texts are read as
// Latin-1.
QString Latin1(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

// Parenting to the window ties this object's lifetime to it. Captions are not set here; they
// arrive with BindTexts, so actions stay untitled until then.
MainWindowActions::MainWindowActions(QWidget* window) : QObject(window) {
    const QStyle* style = window->style();
    for (const ActionSpec& spec : ActionCatalog()) {
        auto* action = new QAction(window);
        action->setObjectName(Latin1(spec.name));
        if (!spec.shortcut.empty()) {
            action->setShortcut(QKeySequence(Latin1(spec.shortcut), QKeySequence::PortableText));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        action->setIcon(IconFor(spec.name, style));
        action->setVisible(!spec.hidden);
        action->setEnabled(spec.initiallyEnabled);
        // Adding each action to the window makes its WindowShortcut work whether or not the action
        // sits in any menu or bar.
        window->addAction(action);
        // Lookup by string_view in Action relies on the map accepting a view as a key.
        m_actions.emplace(std::string(spec.name), action);
    }
}

// Throws rather than returning null, so a mistyped name in the catalog stops the building at once.
QAction* MainWindowActions::Action(std::string_view name) const {
    const auto found = m_actions.find(name);
    if (found == m_actions.end())
        throw std::out_of_range("no main-window action named " + std::string(name));
    return found->second;
}

// The bar is kept so AssignMnemonics can treat its headings as one group. Headings start empty;
// AddMenu titles them once texts are bound.
void MainWindowActions::BuildMenuBar(QMenuBar* bar) {
    m_menuBar = bar;
    for (const MenuSpec& spec : MenuBarMenus()) {
        QMenu* menu = AddMenu(bar->addMenu(QString()), spec.headingKey);
        menu->menuAction()->setVisible(!spec.hidden);
        Populate(menu, spec.entries);
    }
}

QToolBar* MainWindowActions::BuildToolBar(QWidget* parent) {
    auto* toolBar = new QToolBar(parent);
    toolBar->setObjectName(QStringLiteral("MainToolBar"));
    // Caption beside icon is the default; entries marked iconOnly override it on their own button
    // below.
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const CommandEntry& entry : ToolBarEntries()) {
        if (entry.kind == CommandEntry::Kind::Separator) {
            toolBar->addSeparator()->setVisible(!entry.hidden);
            continue;
        }
        QAction* action = Action(entry.name);
        toolBar->addAction(action);
        if (entry.iconOnly) {
            // If the tool bar did not give the action a QToolButton, the cast yields null and the
            // button keeps the bar's style.
            if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    return toolBar;
}

// The caller's parent owns the menu; any sub-menus it holds are registered for retitling like
// those of the menu bar.
QMenu* MainWindowActions::BuildContextMenu(ContextMenuKind kind, QWidget* parent) {
    auto* menu = new QMenu(parent);
    Populate(menu, ContextMenuEntries(kind));
    return menu;
}

QMenu* MainWindowActions::BuildTrayMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    // Menus have no side band; a disabled bold first entry carries the program name instead.
    QAction* title = menu->addAction(Latin1(kTrayMenuTitle));
    title->setObjectName(QStringLiteral("TrayMenuTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Disabled, the title cannot be chosen and reads as a label; the separator after it sets it
    // apart from the commands.
    title->setEnabled(false);
    menu->addSeparator();
    Populate(menu, TrayMenuEntries());
    return menu;
}

// Actions for which ActionEnabledOnPage returns nullopt keep whatever state they had before the
// page change.
void MainWindowActions::ApplyPage(MainPage page) {
    for (const ActionSpec& spec : ActionCatalog()) {
        if (const std::optional<bool> enabled = ActionEnabledOnPage(spec.name, page))
            Action(spec.name)->setEnabled(*enabled);
    }
}

void MainWindowActions::BindTexts() {
    for (const ActionSpec& spec : ActionCatalog()) {
        QAction* action = Action(spec.name);
        // Tool and status tips are touched only when hintIsCaption is set; otherwise they are left
        // as they are.
        const QString caption = translate(spec.captionKey.c_str());
        action->setText(caption);
        if (spec.hintIsCaption) {
            action->setToolTip(caption);
            action->setStatusTip(caption);
        }
    }
    // From here on AddMenu titles new menus at once instead of waiting for the next BindTexts.
    m_textsBound = true;
    for (const auto& [menu, key] : m_headings) {
        if (menu)
            SetHeading(menu, key);
    }
    // Mnemonics come last because they are derived from the fresh captions. Since actions are
    // shared, a letter given in one menu changes the action's text everywhere, and WithMnemonics
    // then keeps it and takes its letter first in every other menu that holds the action.
    AssignMnemonics();
}

void MainWindowActions::AssignMnemonics() {
    // One group per menu: letters must differ only among what is open at the same time.
    const auto assign = [](const QList<QAction*>& entries, const QSet<QChar>& reserved = {}) {
        QList<QAction*> shown;
        QStringList texts;
        for (QAction* entry : entries) {
            // Separators, hidden entries and untitled entries get no letter, so `shown` and
            // `texts` stay index-aligned with the `marked` result.
            if (entry->isSeparator() || !entry->isVisible() || entry->text().isEmpty())
                continue;
            shown << entry;
            texts << entry->text();
        }
        const QStringList marked = WithMnemonics(texts, reserved);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Only texts that gained a mark are written back; the others are left untouched.
            if (marked[i] != texts[i])
                shown[i]->setText(marked[i]);
        }
    };
    // Headings must not take a letter the window already uses for an Alt shortcut, or Alt+that
    // letter would have two meanings.
    if (m_menuBar)
        assign(m_menuBar->actions(), AltLetterShortcuts());
    for (const auto& [menu, key] : m_headings) {
        if (menu)
            assign(menu->actions());
    }
}

// Collects the letter or digit of every single-chord shortcut whose only modifier is Alt: "Alt+G"
// yields 'g', while "Ctrl+Alt+G" is skipped because its modifiers are not exactly Alt.
QSet<QChar> MainWindowActions::AltLetterShortcuts() const {
    QSet<QChar> letters;
    for (const auto& [name, action] : m_actions) {
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.count() != 1)
                continue;
            const QKeyCombination key = shortcut[0];
            const int code = key.key();
            if (key.keyboardModifiers() == Qt::AltModifier &&
                ((code >= Qt::Key_A && code <= Qt::Key_Z) ||
                 (code >= Qt::Key_0 && code <= Qt::Key_9)))
                letters.insert(QChar(code).toLower());
        }
    }
    return letters;
}

// The heading key also becomes the menu's objectName.
QMenu* MainWindowActions::AddMenu(QMenu* menu, std::string_view headingKey) {
    menu->setObjectName(Latin1(headingKey));
    m_headings.emplace_back(menu, std::string(headingKey));
    if (m_textsBound)
        SetHeading(menu, headingKey);
    return menu;
}

// Sub-menus are resolved through FindMenu and filled recursively; an unknown heading throws
// std::out_of_range.
void MainWindowActions::Populate(QMenu* menu, std::span<const CommandEntry> entries) {
    for (const CommandEntry& entry : entries) {
        switch (entry.kind) {
        case CommandEntry::Kind::Action:
            menu->addAction(Action(entry.name));
            break;
        case CommandEntry::Kind::Separator:
            menu->addSeparator()->setVisible(!entry.hidden);
            break;
        case CommandEntry::Kind::SubMenu: {
            const MenuSpec* spec = FindMenu(entry.name);
            if (spec == nullptr)
                throw std::out_of_range("no menu headed " + std::string(entry.name));
            QMenu* sub = AddMenu(menu->addMenu(QString()), spec->headingKey);
            sub->menuAction()->setVisible(!spec->hidden);
            Populate(sub, spec->entries);
            break;
        }
        }
    }
}

// The title is looked up afresh each call, so a new language shows on the next BindTexts.
void MainWindowActions::SetHeading(QMenu* menu, std::string_view headingKey) const {
    menu->setTitle(Text(headingKey));
}
