// The main window's organising side: the Folders and News bins pages, the item state actions
// on every page, folder and news-bin management and the copy into a bin.
#include "app/main_form.h"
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

namespace {

bool AskToDeleteItems(QWidget* parent) {
    return AskUser(translate("LNG_MainForm_DoYouWantToRemoveMessages"), kAskUserQuestion,
                   QStringLiteral("description-dialogs-deletemessage.html"), parent);
}

} // namespace

void TMainForm::StartOrganising() {
    m_itemEvents = new ItemEvents(this);
    m_feedsPage->SetItemEvents(m_itemEvents);
    m_foldersPage = new ContainerPageController(ContainerPageController::Kind::Folders,
                                                {m_db.get(), m_pages, m_browsers[4]}, this);
    m_newsBinsPage = new ContainerPageController(ContainerPageController::Kind::NewsBins,
                                                 {m_db.get(), m_pages, m_browsers[5]}, this);
    // Search results show items of the same table: their icons follow marks made elsewhere.
    if (m_searchPage != nullptr)
        connect(m_itemEvents, &ItemEvents::readChanged, m_searchPage,
                [this](const QList<int>& itemIds, int read) {
                    for (const int itemId : itemIds)
                        m_searchPage->ResultModel()->SetRead(itemId, read);
                });
}

void TMainForm::StopOrganising() {
    // The pages go before the lists and browsers they are connected to.
    delete m_foldersPage;
    m_foldersPage = nullptr;
    delete m_newsBinsPage;
    m_newsBinsPage = nullptr;
}

void TMainForm::FillFolderList() {
    m_foldersPage->FillContainerList();
}

void TMainForm::FillNewsBinList() {
    m_newsBinsPage->FillContainerList();
}

void TMainForm::FolderItemAdded(int folderId) {
    FolderItemsAdded(folderId, 1);
}

void TMainForm::FolderItemsAdded(int folderId, int count) {
    if (m_foldersPage)
        m_foldersPage->FolderItemsAdded(folderId, count);
}

ContainerPageController* TMainForm::ContainerPageInFront() const {
    switch (m_pages->CurrentPage()) {
    case MainPage::Folders:
        return m_foldersPage;
    case MainPage::NewsBins:
        return m_newsBinsPage;
    default:
        return nullptr;
    }
}

void TMainForm::ConnectOrganiseActions() {
    const auto on = [this](const char* name, std::function<void()> work) {
        connect(m_actions->Action(name), &QAction::triggered, this, [this, work = std::move(work)] {
            if (m_feedsPage)
                ReportingFailures(work);
        });
    };
    const auto feedsInFront = [this] {
        return m_pages->CurrentPage() == MainPage::Feeds;
    };

    on("A_Item_MarkAsRead", [=, this] {
        if (feedsInFront())
            m_feedsPage->MarkSelectedItems(true);
        else if (m_pages->CurrentPage() == MainPage::Folders)
            m_foldersPage->MarkSelectedItems(true);
    });
    on("A_Item_MarkAsUnread", [=, this] {
        if (feedsInFront())
            m_feedsPage->MarkSelectedItems(false);
        else if (m_pages->CurrentPage() == MainPage::Folders)
            m_foldersPage->MarkSelectedItems(false);
    });
    on("A_Item_MarkAllAsRead", [=, this] {
        if (feedsInFront())
            m_feedsPage->MarkAllItemsRead();
        else if (m_pages->CurrentPage() == MainPage::Folders)
            m_foldersPage->MarkAllItemsRead();
    });
    on("A_Item_MarkFeedAsRead", [=, this] {
        if (feedsInFront())
            m_feedsPage->MarkFeedRead();
    });
    for (const ItemColorChoice& choice : kItemColorChoices) {
        on(choice.action, [=, this, color = choice.value] {
            if (feedsInFront())
                m_feedsPage->SetSelectedItemsColor(color);
            else if (ContainerPageController* page = ContainerPageInFront())
                page->SetSelectedItemsColor(color);
        });
    }
    on("A_Item_Delete", [=, this] {
        const auto confirm = [this] {
            return AskToDeleteItems(this);
        };
        if (feedsInFront())
            m_feedsPage->DeleteSelectedItems(confirm);
        else if (ContainerPageController* page = ContainerPageInFront())
            page->DeleteSelectedItems(confirm);
    });
    for (const auto& [name, step] :
         {std::pair{"A_Item_NextItem", 1}, std::pair{"A_Item_PreviousItem", -1}}) {
        on(name, [=, this, step = step] {
            if (feedsInFront())
                m_feedsPage->MoveToItem(step);
            else if (ContainerPageController* page = ContainerPageInFront())
                page->MoveToItem(step);
            else if (m_pages->CurrentPage() == MainPage::Search)
                MoveFocusedRow(m_pages->SearchResultList(), step);
        });
    }
    on("A_Item_NextUnreadItem", [=, this] {
        if (feedsInFront())
            (void)m_feedsPage->MoveToNextUnread();
    });
    connect(m_actions->Action("A_Edit_SelectAll"), &QAction::triggered, this, [this] {
        if (ContainerPageController* page = ContainerPageInFront())
            page->SelectAllItems();
    });

    on("A_Folder_New", [this] { EditFolder(true); });
    on("A_Folder_Edit", [this] { EditFolder(false); });
    on("A_Folder_Delete", [this] {
        const std::optional<int> folderId = m_foldersPage->SelectedContainerId();
        if (!folderId ||
            !AskUser(translate("LNG_MainForm_DoYouWantToRemoveFolder"), kAskUserQuestion,
                     QStringLiteral("description-dialogs-deletefolder.html"), this))
            return;
        const BusyCursor busy;
        DeleteFolder(*m_db, *folderId);
        m_foldersPage->FillContainerList();
    });
    on("A_Newsbin_New", [this] { EditNewsBin(true); });
    on("A_Newsbin_Edit", [this] { EditNewsBin(false); });
    on("A_Newsbin_Delete", [this] {
        const std::optional<int> binId = m_newsBinsPage->SelectedContainerId();
        if (!binId || !AskUser(translate("LNG_MainForm_DoYouWantToRemoveNewsbin"), kAskUserQuestion,
                               QStringLiteral("description-dialogs-deletenewsbin.html"), this))
            return;
        DeleteNewsBin(*m_db, *binId);
        m_newsBinsPage->FillContainerList();
    });
    on("A_Item_CopyToNewsBin", [this] { CopyToNewsBinAction(); });
}

void TMainForm::EditFolder(bool newFolder) {
    std::optional<int> folderId;
    FolderDraft draft;
    if (!newFolder) {
        folderId = m_foldersPage->SelectedContainerId();
        if (!folderId)
            return;
        const std::optional<FolderDraft> stored = ReadFolderDraft(*m_db, *folderId);
        if (!stored)
            return;
        draft = *stored;
    }
    TFolderEditForm form(
        [this, except = folderId.value_or(0)](const QString& title) {
            return FolderTitleTaken(*m_db, title, except);
        },
        this);
    form.Prepare(newFolder, draft);
    if (form.exec() != QDialog::Accepted)
        return;
    const BusyCursor busy;
    if (newFolder)
        CreateFolder(*m_db, form.Draft(), m_sizeScale);
    else
        SaveFolder(*m_db, *folderId, form.Draft());
    m_foldersPage->FillContainerList();
}

void TMainForm::EditNewsBin(bool newBin) {
    std::optional<int> binId;
    NewsBinDraft draft;
    if (!newBin) {
        binId = m_newsBinsPage->SelectedContainerId();
        if (!binId)
            return;
        const std::optional<NewsBinDraft> stored = ReadNewsBinDraft(*m_db, *binId);
        if (!stored)
            return;
        draft = *stored;
    }
    TNewsBinEditForm form(
        [this, except = binId.value_or(0)](const QString& title) {
            return NewsBinTitleTaken(*m_db, title, except);
        },
        this);
    form.Prepare(newBin, draft);
    if (form.exec() != QDialog::Accepted)
        return;
    if (newBin)
        CreateNewsBin(*m_db, form.Draft(), m_sizeScale);
    else
        SaveNewsBin(*m_db, *binId, form.Draft());
    m_newsBinsPage->FillContainerList();
}

void TMainForm::CopyToNewsBinAction() {
    TCopyToNewsBinForm form(this);
    form.Prepare(NewsBinTitles(*m_db));
    if (form.exec() != QDialog::Accepted)
        return;
    const std::optional<int> binId = NewsBinIdByTitle(*m_db, form.ChosenTitle());
    if (!binId)
        return;
    // From the page in front; the Search and Links pages copy nothing.
    CopySource source = CopySource::Feed;
    std::vector<int> keys;
    switch (m_pages->CurrentPage()) {
    case MainPage::Feeds:
        keys = m_feedsPage->SelectedItemIds();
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
    const int copied = CopyToNewsBin(*m_db, *binId, source, keys);
    m_newsBinsPage->NewsBinItemsAdded(*binId, copied);
}
