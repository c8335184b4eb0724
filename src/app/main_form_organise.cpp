/*
 * Connects the main window's item, folder and news bin actions to whichever page is in front: the
 * feeds page, the folders and news bins controllers made in Start, or the search result list.
 * Handlers look at the current page each time they fire and reach the controllers Start makes, so
 * Start comes before the actions are used; Stop deletes the controllers and the destructor runs
 * it. Actions wired through the on helper run inside ReportingFailures and only while a feeds page
 * exists. Folder and news bin dialogs are built on the stack per use, and each change refills the
 * matching container list.
 */
#include "app/main_form_organise.h"

#include "app/main_window_context.h"
#include "core/language.h"
#include "organise/folder_operations.h"
#include "organise/news_bins.h"
#include "organise/ui/folder_edit_form.h"
#include "organise/ui/news_bin_forms.h"
#include "organise/ui/search_models.h"
#include "organise/ui/search_page_controller.h"
#include "store/sqlite_database.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/item_events.h"
#include "views/item_state.h"
#include "views/ui/container_page_controller.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/item_list_actions.h"
#include "views/ui/main_pages.h"
#include "views/ui/message_dialogs.h"

#include <QAction>
#include <QMainWindow>

namespace {

// Handed to the delete calls as a callback, so the page decides when to ask.
bool AskToDeleteItems(QWidget* parent) {
    return AskUser(translate("LNG_MainForm_DoYouWantToRemoveMessages"), kAskUserQuestion,
                   QStringLiteral("description-dialogs-deletemessage.html"), parent);
}

} // namespace

// Actions are connected at construction, before Start; each handler reads the controller pointers
// only when it fires.
MainFormOrganise::MainFormOrganise(MainWindowContext& main) : QObject(main.Window()), m_main(main) {
    ConnectActions();
}

MainFormOrganise::~MainFormOrganise() {
    Stop();
}

// The item events object belongs to the main window and is handed to the feeds page before the two
// controllers are built.
void MainFormOrganise::Start(EmbeddedBrowser* folderBrowser, EmbeddedBrowser* binBrowser,
                             SearchPageController* search) {
    QMainWindow* window = m_main.Window();
    m_itemEvents = new ItemEvents(window);
    m_main.FeedsPage()->SetItemEvents(m_itemEvents);
    m_foldersPage =
        new ContainerPageController(ContainerPageController::Kind::Folders,
                                    {m_main.Database(), m_main.Pages(), folderBrowser}, window);
    m_newsBinsPage =
        new ContainerPageController(ContainerPageController::Kind::NewsBins,
                                    {m_main.Database(), m_main.Pages(), binBrowser}, window);
    // Search results show items of the same table: their icons follow marks made elsewhere.
    if (search != nullptr)
        connect(m_itemEvents, &ItemEvents::readChanged, search,
                [search](const QList<int>& itemIds, int read) {
                    for (const int itemId : itemIds)
                        search->ResultModel()->SetRead(itemId, read);
                });
}

// Nulling after delete makes a second call, such as the destructor's after an explicit Stop, a
// no-op, since deleting null does nothing.
void MainFormOrganise::Stop() {
    // The pages go before the lists and browsers they are connected to.
    delete m_foldersPage;
    m_foldersPage = nullptr;
    delete m_newsBinsPage;
    m_newsBinsPage = nullptr;
}

// Null for the feeds, search and links pages, so callers fall through to their other cases.
ContainerPageController* MainFormOrganise::ContainerPageInFront() const {
    switch (m_main.Pages()->CurrentPage()) {
    case MainPage::Folders:
        return m_foldersPage;
    case MainPage::NewsBins:
        return m_newsBinsPage;
    default:
        return nullptr;
    }
}

void MainFormOrganise::ConnectActions() {
    // The work is moved into the slot; it is skipped while no feeds page exists and otherwise runs
    // inside ReportingFailures.
    const auto on = [this](const char* name, std::function<void()> work) {
        connect(m_main.Actions()->Action(name), &QAction::triggered, this,
                [this, work = std::move(work)] {
                    if (m_main.FeedsPage() != nullptr)
                        m_main.ReportingFailures(work);
                });
    };
    // Read at trigger time, so each action follows the page currently shown.
    const auto feedsInFront = [this] {
        return m_main.Pages()->CurrentPage() == MainPage::Feeds;
    };

    // Marking works on the feeds and folders pages only; on other pages the action does nothing.
    on("A_Item_MarkAsRead", [=, this] {
        if (feedsInFront())
            m_main.FeedsPage()->MarkSelectedItems(true);
        else if (m_main.Pages()->CurrentPage() == MainPage::Folders)
            m_foldersPage->MarkSelectedItems(true);
    });
    on("A_Item_MarkAsUnread", [=, this] {
        if (feedsInFront())
            m_main.FeedsPage()->MarkSelectedItems(false);
        else if (m_main.Pages()->CurrentPage() == MainPage::Folders)
            m_foldersPage->MarkSelectedItems(false);
    });
    on("A_Item_MarkAllAsRead", [=, this] {
        if (feedsInFront())
            m_main.FeedsPage()->MarkAllItemsRead();
        else if (m_main.Pages()->CurrentPage() == MainPage::Folders)
            m_foldersPage->MarkAllItemsRead();
    });
    on("A_Item_MarkFeedAsRead", [=, this] {
        if (feedsInFront())
            m_main.FeedsPage()->MarkFeedRead();
    });
    // One action per colour choice, each capturing its colour value by copy.
    for (const ItemColorChoice& choice : kItemColorChoices) {
        on(choice.action, [=, this, color = choice.value] {
            if (feedsInFront())
                m_main.FeedsPage()->SetSelectedItemsColor(color);
            else if (ContainerPageController* page = ContainerPageInFront())
                page->SetSelectedItemsColor(color);
        });
    }
    on("A_Item_Delete", [=, this] {
        const auto confirm = [this] {
            return AskToDeleteItems(m_main.Window());
        };
        if (feedsInFront())
            m_main.FeedsPage()->DeleteSelectedItems(confirm);
        else if (ContainerPageController* page = ContainerPageInFront())
            page->DeleteSelectedItems(confirm);
    });
    // Step is +1 for next and -1 for previous; the search page has no controller, so the focused
    // row of its result list is moved instead.
    for (const auto& [name, step] :
         {std::pair{"A_Item_NextItem", 1}, std::pair{"A_Item_PreviousItem", -1}}) {
        on(name, [=, this, step = step] {
            if (feedsInFront())
                m_main.FeedsPage()->MoveToItem(step);
            else if (ContainerPageController* page = ContainerPageInFront())
                page->MoveToItem(step);
            else if (m_main.Pages()->CurrentPage() == MainPage::Search)
                MoveFocusedRow(m_main.Pages()->SearchResultList(), step);
        });
    }
    on("A_Item_NextUnreadItem", [=, this] {
        if (feedsInFront())
            (void)m_main.FeedsPage()->MoveToNextUnread();
    });
    on("A_Item_PlayMedia", [=, this] {
        if (feedsInFront())
            (void)m_main.FeedsPage()->PlayFocusedItemMedia();
    });
    // Connected directly rather than through on, so it runs without a feeds page and outside
    // ReportingFailures, and only the folders and news bins pages respond.
    connect(m_main.Actions()->Action("A_Edit_SelectAll"), &QAction::triggered, this, [this] {
        if (ContainerPageController* page = ContainerPageInFront())
            page->SelectAllItems();
    });

    on("A_Folder_New", [this] { EditFolder(true); });
    on("A_Folder_Edit", [this] { EditFolder(false); });
    on("A_Folder_Delete", [this] {
        const std::optional<int> folderId = m_foldersPage->SelectedContainerId();
        // Nothing happens without a selected folder or when the user declines; the folder list is
        // refilled after deletion.
        if (!folderId ||
            !AskUser(translate("LNG_MainForm_DoYouWantToRemoveFolder"), kAskUserQuestion,
                     QStringLiteral("description-dialogs-deletefolder.html"), m_main.Window()))
            return;
        // Held until the handler returns, covering both the delete and the refill.
        const BusyCursor busy;
        DeleteFolder(*m_main.Database(), *folderId);
        m_foldersPage->FillContainerList();
    });
    on("A_Newsbin_New", [this] { EditNewsBin(true); });
    on("A_Newsbin_Edit", [this] { EditNewsBin(false); });
    // Same steps as the folder delete, without the busy cursor.
    on("A_Newsbin_Delete", [this] {
        const std::optional<int> binId = m_newsBinsPage->SelectedContainerId();
        if (!binId ||
            !AskUser(translate("LNG_MainForm_DoYouWantToRemoveNewsbin"), kAskUserQuestion,
                     QStringLiteral("description-dialogs-deletenewsbin.html"), m_main.Window()))
            return;
        DeleteNewsBin(*m_main.Database(), *binId);
        m_newsBinsPage->FillContainerList();
    });
    on("A_Item_CopyToNewsBin", [this] { CopyToNewsBinAction(); });
}

// An edit loads the stored draft and stops if the folder is gone; a new folder starts from an
// empty draft. The title check gets the edited folder's id as the one to except, or 0 for a new
// folder.
void MainFormOrganise::EditFolder(bool newFolder) {
    std::optional<int> folderId;
    FolderDraft draft;
    if (!newFolder) {
        folderId = m_foldersPage->SelectedContainerId();
        if (!folderId)
            return;
        const std::optional<FolderDraft> stored = ReadFolderDraft(*m_main.Database(), *folderId);
        if (!stored)
            return;
        draft = *stored;
    }
    TFolderEditForm form(
        [this, except = folderId.value_or(0)](const QString& title) {
            return FolderTitleTaken(*m_main.Database(), title, except);
        },
        m_main.Window());
    form.Prepare(newFolder, draft);
    if (form.exec() != QDialog::Accepted)
        return;
    const BusyCursor busy;
    // A new folder also gets the main window's default size scale.
    if (newFolder)
        CreateFolder(*m_main.Database(), form.Draft(), m_main.DefaultSizeScale());
    else
        SaveFolder(*m_main.Database(), *folderId, form.Draft());
    m_foldersPage->FillContainerList();
}

// Follows EditFolder step for step, for news bins and their drafts.
void MainFormOrganise::EditNewsBin(bool newBin) {
    std::optional<int> binId;
    NewsBinDraft draft;
    if (!newBin) {
        binId = m_newsBinsPage->SelectedContainerId();
        if (!binId)
            return;
        const std::optional<NewsBinDraft> stored = ReadNewsBinDraft(*m_main.Database(), *binId);
        if (!stored)
            return;
        draft = *stored;
    }
    TNewsBinEditForm form(
        [this, except = binId.value_or(0)](const QString& title) {
            return NewsBinTitleTaken(*m_main.Database(), title, except);
        },
        m_main.Window());
    form.Prepare(newBin, draft);
    if (form.exec() != QDialog::Accepted)
        return;
    if (newBin)
        CreateNewsBin(*m_main.Database(), form.Draft(), m_main.DefaultSizeScale());
    else
        SaveNewsBin(*m_main.Database(), *binId, form.Draft());
    m_newsBinsPage->FillContainerList();
}

// The bin is picked by title and looked up again by title; an unknown title or an empty selection
// copies nothing. The count CopyToNewsBin returns is passed to the news bins page with the target
// bin's id.
void MainFormOrganise::CopyToNewsBinAction() {
    TCopyToNewsBinForm form(m_main.Window());
    form.Prepare(NewsBinTitles(*m_main.Database()));
    if (form.exec() != QDialog::Accepted)
        return;
    const std::optional<int> binId = NewsBinIdByTitle(*m_main.Database(), form.ChosenTitle());
    if (!binId)
        return;
    // From the page in front; the Search and Links pages copy nothing.
    CopySource source = CopySource::Feed;
    std::vector<int> keys;
    switch (m_main.Pages()->CurrentPage()) {
    case MainPage::Feeds:
        keys = m_main.FeedsPage()->SelectedItemIds();
        break;
    case MainPage::Folders:
        source = CopySource::Folder;
        keys = m_foldersPage->SelectedItemKeys();
        break;
    case MainPage::NewsBins:
        source = CopySource::NewsBin;
        keys = m_newsBinsPage->SelectedItemKeys();
        break;
    default:
        break;
    }
    if (keys.empty())
        return;
    const int copied = CopyToNewsBin(*m_main.Database(), *binId, source, keys);
    m_newsBinsPage->NewsBinItemsAdded(*binId, copied);
}
