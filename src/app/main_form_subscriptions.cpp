/*
 * Carries out the main window's group, feed and database commands. The constructor binds each
 * named action to a member, and most commands run inside Guarded, which skips them without a
 * database or Feeds page and shows any std::exception instead of throwing. A command collects
 * input from a dialog made on first use and reused through a QPointer, writes through the
 * subscription operations, then refills the group selector or the feed list. When a sync source is
 * set and the database has an account, new, edited and deleted feeds go to the server first, and a
 * refusal stops the local change.
 */
#include "app/main_form_subscriptions.h"

#include "app/main_form_sync.h"
#include "app/main_window_context.h"
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/http_fetch.h"
#include "store/database_compact.h"
#include "store/sqlite_database.h"
#include "store/sync_tables.h"
#include "subscriptions/feed_information.h"
#include "subscriptions/feed_operations.h"
#include "subscriptions/group_operations.h"
#include "subscriptions/ui/feed_edit_form.h"
#include "subscriptions/ui/feed_info_form.h"
#include "subscriptions/ui/group_edit_form.h"
#include "subscriptions/ui/new_lj_feed_form.h"
#include "sync/greader_client.h"
#include "sync/server_subscriptions.h"
#include "sync/sync_store.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/feed_lists.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/message_dialogs.h"
#include "views/ui/plain_text.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLocale>
#include <QMainWindow>
#include <QProgressDialog>

#include <atomic>
#include <thread>

namespace {

// Copies the texts in order, so the feed dialog's group entries have the same indexes as the Feeds
// page selector, which NewFeed and EditFeed rely on when comparing ChosenGroupEntry with the
// selector's index.
QStringList Entries(const QComboBox* selector) {
    QStringList entries;
    for (int i = 0; i < selector->count(); ++i)
        entries << selector->itemText(i);
    return entries;
}

/// Restores the normal cursor however the step ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each override set by the constructor is matched by exactly one
    // restore.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

SubscriptionCommands::SubscriptionCommands(MainWindowContext& main)
    : QObject(main.Window()), m_main(main), m_secrets(MakeDesktopSecretStore()) {
    MainWindowActions* actions = main.Actions();
    // Each handler is connected with this as context, so the connections end when this object is
    // destroyed.
    const auto on = [&](const char* name, auto handler) {
        connect(actions->Action(name), &QAction::triggered, this, handler);
    };
    on("A_Feed_CreateGroup", [this] { CreateGroup(); });
    on("A_Feed_EditGroup", [this] { EditGroup(); });
    on("A_Feed_DeleteGroup", [this] { DeleteGroup(); });
    on("A_Feed_NewFeed", [this] { NewFeed(); });
    on("A_Feed_EditFeed", [this] { EditFeed(); });
    on("A_Feed_DeleteFeed", [this] { DeleteFeed(); });
    on("A_Feed_FeedInfo", [this] { ShowFeedInfo(); });
    on("A_Feed_Special_NewFeedLJ", [this] { NewFeedByName(SpecialService::LiveJournal); });
    on("A_Feed_Special_YahooGroups", [this] { NewFeedByName(SpecialService::YahooGroups); });
    on("A_File_CompactDatabase", [this] { CompactDatabase(); });
}

SubscriptionCommands::~SubscriptionCommands() = default;

TGroupEditForm* SubscriptionCommands::GroupForm() {
    // Without an open database no form is made and null is returned; commands reach this through
    // Guarded, which has already required the database.
    if (!m_groupForm && m_main.Database() != nullptr)
        m_groupForm = new TGroupEditForm(*m_main.Database(), m_main.Window());
    return m_groupForm;
}

TFeedEditForm* SubscriptionCommands::FeedForm() {
    if (!m_feedForm && m_main.Database() != nullptr) {
        m_feedForm = new TFeedEditForm(*m_main.Database(), m_main.Window());
        // New addresses are looked up through the program's proxy, as their checks will be.
        m_feedForm->SetFetcher([this](const std::string& url) {
            FetchRequest request;
            request.url = url;
            if (FeedRetrieval* retrieval = m_main.Retrieval()) {
                const RetrievalSettings& settings = retrieval->Settings();
                const ProxyChoice proxy =
                    ChooseProxy(1, {}, 0, settings.useProgramProxy,
                                settings.proxyHost.toStdString(), settings.proxyPort);
                request.proxyHost = proxy.host;
                request.proxyPort = proxy.port;
                request.stallTimeout = settings.stallTimeout;
            }
            // The 30 second overall limit holds even without retrieval; the proxy and the stall
            // timeout come only from the retrieval settings when retrieval exists.
            request.totalTimeout = std::chrono::seconds(30);
            // The cancel flag is never set, so the lookup ends only by finishing, failing or
            // timing out.
            const std::atomic<bool> never{false};
            return FetchDocument(request, never);
        });
    }
    return m_feedForm;
}

TFeedInfoForm* SubscriptionCommands::InfoForm() {
    // The information form needs no database, so it is made on the first call whatever the state.
    if (!m_infoForm)
        m_infoForm = new TFeedInfoForm(m_main.Window());
    return m_infoForm;
}

TNewLJFeedForm* SubscriptionCommands::NameForm() {
    if (!m_nameForm && m_main.Database() != nullptr)
        m_nameForm = new TNewLJFeedForm(*m_main.Database(), m_main.Window());
    return m_nameForm;
}

void SubscriptionCommands::Guarded(const std::function<void()>& work) {
    // Without a database or Feeds page the command does nothing and says nothing.
    if (m_main.Database() == nullptr || m_main.FeedsPage() == nullptr)
        return;
    try {
        work();
    } catch (const std::exception& failure) {
        ShowFailure(m_main.Window(), QString::fromUtf8(failure.what()));
    }
}

int SubscriptionCommands::SelectedGroupId() const {
    const QComboBox* selector = m_main.FeedsPage()->GroupSelector();
    // Entry 0 counts as no group and gives id 0; any other entry is looked up by its title.
    // EditGroup and DeleteGroup treat 0 as a group that cannot be changed.
    if (selector->currentIndex() <= 0)
        return 0;
    return GroupIdByTitle(*m_main.Database(), selector->currentText().toStdString());
}

void SubscriptionCommands::CreateGroup() {
    Guarded([this] {
        const std::optional<GroupFields> fields = GroupForm()->AskNew();
        // The busy cursor starts only after the dialog closes, so it is not shown while the user
        // types.
        const BusyCursor busy;
        if (!fields)
            return;
        ::CreateGroup(*m_main.Database(), *fields);
        m_main.FeedsPage()->FillGroupSelector();
    });
}

void SubscriptionCommands::EditGroup() {
    Guarded([this] {
        const int groupId = SelectedGroupId();
        if (groupId == 0) {
            InfoUser(translate("LNG_MainForm_GroupCannotBeEdited"),
                     QStringLiteral("description-dialogs-groupcannotbeedited.html"));
            return;
        }
        // A group id with no stored row ends the command without a message.
        const std::optional<GroupFields> stored = ReadGroup(*m_main.Database(), groupId);
        if (!stored)
            return;
        const std::optional<GroupFields> fields = GroupForm()->AskEdit(groupId, *stored);
        const BusyCursor busy;
        if (!fields)
            return;
        UpdateGroup(*m_main.Database(), groupId, *fields);
        m_main.FeedsPage()->FillGroupSelector();
    });
}

void SubscriptionCommands::DeleteGroup() {
    Guarded([this] {
        const int groupId = SelectedGroupId();
        if (groupId == 0) {
            InfoUser(translate("LNG_MainForm_GroupCannotBeRemoved"),
                     QStringLiteral("description-dialogs-groupcannotbedeleted.html"));
            return;
        }
        // The group is deleted only after the user confirms.
        if (!AskUser(translate("LNG_MainFrom_DoYouWantToRemoveGroup"), kAskUserQuestion,
                     QStringLiteral("description-dialogs-deletegroup.html")))
            return;
        const BusyCursor busy;
        ::DeleteGroup(*m_main.Database(), groupId);
        m_main.FeedsPage()->FillGroupSelector();
    });
}

void SubscriptionCommands::NewFeed() {
    Guarded([this] {
        const QComboBox* selector = m_main.FeedsPage()->GroupSelector();
        TFeedEditForm* dialog = FeedForm();
        dialog->PrepareNew(Entries(selector), selector->currentIndex());
        const std::optional<FeedDialogResult> result = dialog->Ask();
        if (!result)
            return;
        // True here ends the command whether the server accepted, refused or the address was
        // already a feed here; only false leads to the local add.
        if (SubscribeOnServer(result->settings))
            return;
        const BusyCursor busy;
        const std::optional<int> feedId = AddFeed(*m_main.Database(), result->settings);
        // When AddFeed yields no id, nothing more is done and no password is stored.
        if (!feedId)
            return;
        SavePassword(*feedId, *result);
        // The list is refilled only when the feed went into the group now shown on the Feeds page.
        if (dialog->ChosenGroupEntry() == selector->currentIndex())
            m_main.FeedsPage()->FillFeedList();
    });
}

void SubscriptionCommands::EditFeed() {
    Guarded([this] {
        const std::optional<int> feedId = m_main.FeedsPage()->SelectedFeedId();
        if (!feedId)
            return;
        const std::optional<FeedSettings> stored = ReadFeedSettings(*m_main.Database(), *feedId);
        if (!stored)
            return;
        const QComboBox* selector = m_main.FeedsPage()->GroupSelector();
        TFeedEditForm* dialog = FeedForm();
        dialog->PrepareEdit(*feedId, *stored, Entries(selector));
        const std::optional<FeedDialogResult> result = dialog->Ask();
        const BusyCursor busy;
        if (!result)
            return;
        // For a synchronised feed the server must accept first; false leaves the stored settings
        // and the password as they were.
        if (!TellServer(*feedId, *stored, result->settings))
            return;
        if (!UpdateFeed(*m_main.Database(), *feedId, result->settings))
            return;
        SavePassword(*feedId, *result);
        if (dialog->ChosenGroupEntry() == selector->currentIndex())
            m_main.FeedsPage()->FillFeedList();
    });
}

bool SubscriptionCommands::SubscribeOnServer(const FeedSettings& feed) {
    // No sync source, no account or a declined question all return false, so the caller adds the
    // feed locally.
    if (m_sync == nullptr || !HasSyncAccount(*m_main.Database()) ||
        !AskUser(translate("LNG_Sync_SubscribeOnServer"), kAskUserQuestion))
        return false;
    return AddOnServer(feed.xmlUrl, feed.title, feed.groupId);
}

bool SubscriptionCommands::AddOnServer(const std::string& xmlUrl, const std::string& title,
                                       int groupId) {
    TSQLiteDatabase& db = *m_main.Database();
    if (m_sync == nullptr || !HasSyncAccount(db))
        return false;
    // Already a feed here: nothing to add, as without an account.
    if (FeedIdByAddress(db, xmlUrl))
        return true;
    const BusyCursor busy;
    // The feed is sent under the label that LabelForGroup gives for the chosen group.
    const FeedForServer feed{xmlUrl, title, LabelForGroup(db, groupId)};
    const ServerSubscriptionsAdded added = SubscribeFeedsOnServer(
        db,
        [this](const std::function<SyncError(GreaderClient&)>& request) {
            return m_sync->ServerAnswer(request);
        },
        std::span(&feed, 1));
    // Only the first refusal's reason is shown; true is still returned so that the caller does not
    // add the feed locally.
    if (!added.refused.empty()) {
        ShowFailure(
            m_main.Window(),
            translate("LNG_Sync_Refused").arg(QString::fromStdString(added.refused[0].reason)));
        return true;
    }
    // When the subscription added groups here, the group selector is rebuilt; otherwise only the
    // feed list.
    if (added.groupsAdded > 0)
        m_main.FeedsPage()->FillGroupSelector();
    else
        m_main.FeedsPage()->FillFeedList();
    // A sync is started after the server took the feed.
    m_sync->SyncNow();
    return true;
}

bool SubscriptionCommands::TellServer(int feedId, const FeedSettings& stored,
                                      const FeedSettings& edited) {
    TSQLiteDatabase& db = *m_main.Database();
    const std::optional<std::string> stream = StreamIdOfFeed(db, feedId);
    // A feed with no stream id, or no sync source, has nothing to tell a server, and true lets the
    // local update go ahead.
    if (!stream || m_sync == nullptr)
        return true;
    SubscriptionChange change;
    change.streamId = *stream;
    // Only changed fields are filled; an empty title or label means that part is unchanged.
    if (edited.title != stored.title)
        change.title = edited.title;
    if (edited.groupId != stored.groupId) {
        // A group the server has no label for yet gets one of its title; the next sync then
        // knows that group by it.
        std::optional<std::string> label = LabelOfGroup(db, edited.groupId);
        if (!label && edited.groupId != 0)
            if (const std::optional<GroupFields> group = ReadGroup(db, edited.groupId))
                label = group->title;
        change.addLabel = label.value_or(std::string());
        // Moving from group 3 to group 5, where 5 has no label and is titled "News", sends
        // addLabel "News" and, as removeLabel, group 3's label or an empty string.
        change.removeLabel = LabelOfGroup(db, stored.groupId).value_or(std::string());
    }
    // With no change, nothing is sent and true lets the local update proceed.
    if (change.title.empty() && change.addLabel.empty() && change.removeLabel.empty())
        return true;
    return m_sync->ServerAccepts(
        [&change](GreaderClient& client) { return client.EditSubscription(change); });
}

void SubscriptionCommands::DeleteFeed() {
    Guarded([this] {
        const std::optional<int> feedId = m_main.FeedsPage()->SelectedFeedId();
        if (!feedId)
            return;
        if (!AskUser(translate("LNG_MainForm_DoYouWantToRemoveFeed"), kAskUserQuestion,
                     QStringLiteral("description-dialogs-deletefeed.html")))
            return;
        const BusyCursor busy;
        // A synchronised feed is unsubscribed on its server first; a refusal changes nothing.
        if (const std::optional<std::string> stream = StreamIdOfFeed(*m_main.Database(), *feedId);
            stream && m_sync != nullptr && !m_sync->ServerAccepts([&stream](GreaderClient& client) {
                return client.Unsubscribe(*stream);
            }))
            return;
        ::DeleteFeed(*m_main.Database(), *feedId);
        // As if the group had been chosen again: store it and rebuild the feed list.
        const QComboBox* selector = m_main.FeedsPage()->GroupSelector();
        // Passes the selector's current index and text to ChooseGroup before refilling the feed
        // list.
        ChooseGroup(*m_main.Database(), selector->currentIndex(), selector->currentText());
        m_main.FeedsPage()->FillFeedList();
    });
}

void SubscriptionCommands::ShowFeedInfo() {
    Guarded([this] {
        const std::optional<int> feedId = m_main.FeedsPage()->SelectedFeedId();
        if (!feedId)
            return;
        const std::optional<FeedInformation> information =
            ReadFeedInformation(*m_main.Database(), *feedId);
        if (!information)
            return;
        InfoForm()->Fill(*information);
        // The form is filled fresh on each call and shown modally.
        InfoForm()->exec();
    });
}

void SubscriptionCommands::NewFeedByName(SpecialService service) {
    Guarded([this, service] {
        TNewLJFeedForm* nameDialog = NameForm();
        nameDialog->Prepare(service);
        const std::optional<TNewLJFeedForm::Answer> answer = nameDialog->Ask();
        if (!answer)
            return;
        const int groupId = SelectedGroupId();
        // Without a wish to change settings, the feed is built from the service defaults and
        // offered to the server first; only when AddOnServer returns false is it added locally,
        // and no password is involved.
        if (!answer->changeSettings) {
            const ::NewFeed feed = SpecialFeedDefaults(service, answer->name, groupId);
            if (!AddOnServer(feed.xmlUrl, feed.title, feed.groupId))
                AddSpecialFeed(*m_main.Database(), feed);
            return;
        }
        const QComboBox* selector = m_main.FeedsPage()->GroupSelector();
        TFeedEditForm* dialog = FeedForm();
        // The feed dialog starts with the service's address and title for the given name, under
        // the group selected on the Feeds page.
        dialog->PrepareNew(Entries(selector), selector->currentIndex(),
                           std::pair{SpecialFeedAddress(service, answer->name),
                                     SpecialFeedTitle(service, answer->name).toStdString()});
        const std::optional<FeedDialogResult> result = dialog->Ask();
        if (!result)
            return;
        if (AddOnServer(result->settings.xmlUrl, result->settings.title, result->settings.groupId))
            return;
        // The password is stored only when the local add returns an id; the server path stores
        // none.
        if (const std::optional<int> feedId = AddSpecialFeed(*m_main.Database(), result->settings))
            SavePassword(*feedId, *result);
    });
}

// The feed id is unused; the secret's key is built from the feed's address and login, and an empty
// key stores nothing.
void SubscriptionCommands::SavePassword(int /*feedId*/, const FeedDialogResult& result) {
    if (!result.password)
        return;
    const FeedSettings& feed = result.settings;
    const QString key = FeedLoginKey(feed.xmlUrl, feed.wwwLogin);
    if (key.isEmpty())
        return;
    // A null password leaves the store untouched, an empty one removes the stored secret, and any
    // other value is written under the key.
    const SecretResult saved = result.password->isEmpty()
                                   ? m_secrets->Remove(key)
                                   : m_secrets->Write(key, result.password->toStdString());
    if (!saved.ok)
        InfoUser(translate("LNG_FeedEditForm_PasswordNotKept").arg(saved.error),
                 QStringLiteral("description-dialogs-editfeed.html"));
}

void SubscriptionCommands::CompactDatabase() {
    TSQLiteDatabase* db = m_main.Database();
    if (db == nullptr)
        return;
    FeedRetrieval* retrieval = m_main.Retrieval();
    // Missing retrieval counts as already paused, so nothing is paused now or resumed later.
    const bool wasPaused = retrieval == nullptr || retrieval->IsPaused();
    if (!wasPaused)
        retrieval->PauseChecking();

    // The empty cancel text gives the dialog no cancel button, the 0 to 0 range shows a busy
    // indicator, and minimum duration 0 makes it appear at once.
    QProgressDialog progress(translate("LNG_MainForm_CompactingDatabase"), QString(), 0, 0,
                             m_main.Window());
    progress.setObjectName(QStringLiteral("CompactProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.show();
    // The file is rebuilt on a connection of its own while this one stays idle; the window
    // keeps painting but takes no input meanwhile.
    CompactResult result;
    std::string failure;
    QEventLoop wait;
    // The worker catches every std::exception, so none escapes the thread, and it keeps only the
    // message for the main thread.
    std::thread work([&] {
        try {
            result = CompactDatabaseFile(db->Path());
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The quit is queued to the loop's thread, so it takes effect once wait is running, even
        // when the work ends first.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Result and failure are read only after join, when the worker has finished writing them.
    work.join();
    progress.close();
    // Checking resumes only when this command paused it.
    if (!wasPaused)
        retrieval->ResumeChecking();

    if (!failure.empty()) {
        ShowFailure(m_main.Window(), QString::fromStdString(failure));
        return;
    }
    // The freed size is clamped at zero, so a file that grew is reported as zero bytes freed.
    InfoUser(translate("LNG_MainForm_CompactDatabaseDone")
                 .arg(QLocale().formattedDataSize(std::max<std::int64_t>(0, result.Freed()))));
}
