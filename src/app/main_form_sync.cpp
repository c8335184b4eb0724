/*
 * Drives synchronisation with the account's server for the main window. Menu actions, a 30-second
 * timer and the account dialog all lead either to SyncNow or to a login. Both hand the work to a
 * SyncThread and get their outcome back on this object through callbacks. The account row and the
 * last sync's marks are read from the database at each step and never cached, so the file stays
 * the one record of the account. The password comes from the secret store, or from
 * m_sessionPassword when the store could not keep it. Start must run once the database is open:
 * until then there is no worker, and SyncNow and the requests return early.
 */
#include "app/main_form_sync.h"

#include "app/main_window_context.h"
#include "core/language.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/feed_secrets.h"
#include "retrieval/http_fetch.h"
#include "store/sqlite_database.h"
#include "sync/sync_store.h"
#include "sync/sync_thread.h"
#include "sync/ui/sync_account_form.h"
#include "ui_text/ui/main_window_actions.h"
#include "views/ui/feed_list_model.h"
#include "views/ui/feeds_page_controller.h"
#include "views/ui/plain_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QMainWindow>

namespace {

/// How often the beat looks whether the account is due: the scheduler's own pass.
constexpr int kBeatMilliseconds = 30000;

/// The server is reached through the program's proxy, as the feeds are.
GreaderConnection ConnectionFor(MainWindowContext& main) {
    // Without a retrieval object no proxy is filled in and the connection keeps its defaults.
    GreaderConnection connection;
    if (FeedRetrieval* retrieval = main.Retrieval()) {
        const RetrievalSettings& settings = retrieval->Settings();
        const ProxyChoice proxy = ChooseProxy(1, {}, 0, settings.useProgramProxy,
                                              settings.proxyHost.toStdString(), settings.proxyPort);
        connection.proxyHost = proxy.host;
        connection.proxyPort = proxy.port;
    }
    return connection;
}

} // namespace

// Parented to the window, so it is deleted with it. The constructor only wires the actions and the
// timer, which stays stopped until Start.
MainFormSync::MainFormSync(MainWindowContext& main, SecretStore* secrets)
    : QObject(main.Window()), m_main(main), m_secrets(secrets) {
    MainWindowActions* actions = main.Actions();
    connect(actions->Action("A_File_Synchronisation"), &QAction::triggered, this,
            [this] { ShowAccountDialog(); });
    // F5 checks the program's feeds and brings the server's; Shift+F5 on a synchronised feed
    // can only mean the server's.
    connect(actions->Action("A_Feed_CheckAllFeeds"), &QAction::triggered, this,
            [this] { SyncNow(); });
    // Shift+F5 syncs only when the selected feed has a server stream id; with no selection, or a
    // feed of the program's own, this handler does nothing.
    connect(actions->Action("A_Feed_CheckFeed"), &QAction::triggered, this, [this] {
        TSQLiteDatabase* db = m_main.Database();
        FeedsPageController* page = m_main.FeedsPage();
        if (db == nullptr || page == nullptr)
            return;
        const std::optional<int> feedId = page->SelectedFeedId();
        if (feedId && StreamIdOfFeed(*db, *feedId))
            SyncNow();
    });
    // The timer is not started here, since the database may not exist yet; Start runs it.
    m_beat.setInterval(kBeatMilliseconds);
    connect(&m_beat, &QTimer::timeout, this, [this] { SyncIfDue(); });
}

// Stops the beat and drops the worker while the other members still exist.
MainFormSync::~MainFormSync() {
    Stop();
}

void MainFormSync::Start() {
    // A second call, or a call before the database opens, does nothing. The check on m_thread
    // keeps it to one worker.
    if (m_main.Database() == nullptr || m_thread)
        return;
    m_thread = std::make_unique<SyncThread>(*m_main.Database());
    m_beat.start();
    // A sync that failed in an earlier run still shows on its feeds until one succeeds.
    MarkSynchronisedFeeds();
    // The first look soon after the start, not half a minute later.
    QTimer::singleShot(2000, this, [this] { SyncIfDue(); });
}

// Can run more than once, because a stopped timer and an empty pointer are left as they are.
// Afterwards SyncNow and the requests return early until Start or a logout makes a new worker.
void MainFormSync::Stop() {
    m_beat.stop();
    m_thread.reset();
}

// False when there is no worker, so callers need not check m_thread first.
bool MainFormSync::IsSyncing() const {
    return m_thread && m_thread->IsBusy();
}

// Made on first use and kept. The QPointer turns null if the form is deleted with its parent, and
// a new form is made then.
SyncAccountForm* MainFormSync::AccountForm() {
    if (!m_form)
        m_form = new SyncAccountForm(m_main.Window());
    return m_form;
}

// The password typed this run wins over the store. A failed read counts as no password, so callers
// can't tell a missing secret from an unreadable store.
std::optional<std::string> MainFormSync::PasswordOf(const SyncAccount& account) {
    if (m_sessionPassword)
        return m_sessionPassword;
    if (m_secrets == nullptr)
        return std::nullopt;
    const SecretResult stored = m_secrets->Read(QString::fromStdString(SyncSecretKey(account)));
    return stored.ok ? stored.secret : std::nullopt;
}

void MainFormSync::ShowAccountDialog() {
    TSQLiteDatabase* db = m_main.Database();
    if (db == nullptr)
        return;
    std::optional<SyncAccountRow> account;
    m_main.ReportingFailures([&] { account = LoadSyncAccount(*db); });
    // Only whether a password is known goes to the form, not the password itself. An empty
    // password field later means the stored one.
    const std::optional<std::string> stored = account ? PasswordOf(account->account) : std::nullopt;
    SyncAccountForm* form = AccountForm();
    form->Prepare(account, stored.has_value());
    const std::optional<SyncAccountForm::Answer> answer = form->Ask();
    if (!answer)
        return;

    // To log out, the running sync is aborted and the worker dropped before the account row and
    // its secret are removed, so nothing runs on the old account meanwhile. A fresh worker is made
    // at the end so that a later login can start.
    if (answer->action == SyncAccountForm::Answer::Action::LogOut) {
        if (IsSyncing())
            m_thread->Abort();
        m_thread.reset();
        // The feeds stay as the program's own, which a sync's failure no longer concerns.
        MarkSynchronisedFeeds(true);
        m_main.ReportingFailures([&] { RemoveSyncAccount(*db); });
        if (account && m_secrets != nullptr)
            (void)m_secrets->Remove(QString::fromStdString(SyncSecretKey(account->account)));
        m_sessionPassword.reset();
        m_thread = std::make_unique<SyncThread>(*db);
        m_main.ShowMessage(translate("LNG_Sync_LoggedOut"));
        if (FeedsPageController* page = m_main.FeedsPage())
            page->RefreshAfterOutsideChange();
        return;
    }

    const std::string typed = answer->address.toStdString();
    const std::string user = answer->user.toStdString();
    const bool sameAccount =
        account && account->account.apiRoot == typed && account->account.user == user;
    // Same address and user with an empty password needs no login. Only the interval is saved, and
    // a sync starts with the password already known.
    if (sameAccount && answer->password.isEmpty()) {
        m_main.ReportingFailures([&] { SetSyncInterval(*db, answer->intervalMinutes); });
        SyncNow();
        return;
    }
    // An empty field falls back to the stored password even when the address or user changed. For
    // example, a new address with the old user and an empty field logs in with the old password.
    const std::string password =
        answer->password.isEmpty() && stored ? *stored : answer->password.toStdString();
    // Without a worker (after Stop) the dialog's answer is dropped.
    if (!m_thread)
        return;
    const int interval = answer->intervalMinutes;
    // StartLogin returns false while the worker is busy. The callback runs later with the login's
    // result and holds its own copy of the password and interval.
    if (!m_thread->StartLogin(
            typed, user, password, ConnectionFor(m_main),
            [this, password, interval](const SyncLoginResult& result) {
                TSQLiteDatabase* database = m_main.Database();
                if (database == nullptr)
                    return;
                if (!result.account) {
                    const QString reason = QString::fromStdString(result.error.message);
                    m_main.ShowMessage(translate("LNG_Sync_LoginFailed").arg(reason));
                    ShowFailure(m_main.Window(), translate("LNG_Sync_LoginFailed").arg(reason));
                    return;
                }
                m_main.ReportingFailures(
                    [&] { SaveSyncAccount(*database, *result.account, interval); });
                // A successful login drops any session password. It is set again below only when
                // the store did not keep this one.
                m_sessionPassword.reset();
                const SecretResult kept =
                    m_secrets != nullptr
                        ? m_secrets->Write(QString::fromStdString(SyncSecretKey(*result.account)),
                                           password)
                        : SecretResult{};
                if (!kept.ok) {
                    // No store: the password serves this run only and is asked for again.
                    m_sessionPassword = password;
                    m_main.ShowMessage(translate("LNG_Sync_PasswordNotKept").arg(kept.error));
                }
                SyncNow();
            })) {
        m_main.ShowMessage(translate("LNG_Sync_Busy"));
        return;
    }
    m_main.ShowMessage(translate("LNG_Sync_LoggingIn").arg(answer->address));
}

// Called by the beat. A database error is swallowed here rather than shown, so a locked file does
// not raise a message every 30 seconds.
void MainFormSync::SyncIfDue() {
    TSQLiteDatabase* db = m_main.Database();
    if (db == nullptr || IsSyncing())
        return;
    std::optional<SyncAccountRow> account;
    try {
        account = LoadSyncAccount(*db);
    } catch (const std::exception&) {
        return; // a busy file: the next beat looks again
    }
    if (!account)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The sync is due once the interval has passed since the last attempt. An interval of 15 gives
    // 900 seconds, so with lastAttemptSecs 1000 it is due from now = 1900. The cast keeps the
    // product in 64 bits.
    if (now - account->lastAttemptSecs >= static_cast<qint64>(account->intervalMinutes) * 60)
        SyncNow();
}

void MainFormSync::SyncNow() {
    TSQLiteDatabase* db = m_main.Database();
    // A sync already running is not queued; the call is dropped, and the beat or the next F5 tries
    // again.
    if (db == nullptr || !m_thread || IsSyncing())
        return;
    std::optional<SyncAccountRow> account;
    m_main.ReportingFailures([&] { account = LoadSyncAccount(*db); });
    if (!account)
        return;
    const std::optional<std::string> password = PasswordOf(account->account);
    // A missing password is recorded as a failed attempt at the current time and shown on the
    // synchronised feeds, as a server failure would be.
    if (!password) {
        const QString reason = translate("LNG_Sync_NoPassword");
        m_main.ReportingFailures([&] {
            RecordSyncFailure(*db, QDateTime::currentSecsSinceEpoch(), reason.toStdString());
        });
        m_main.ShowMessage(translate("LNG_Sync_Failed").arg(reason));
        MarkSynchronisedFeeds();
        return;
    }
    m_main.ShowMessage(
        translate("LNG_Sync_Running").arg(QString::fromStdString(account->account.apiRoot)));
    // Returns at once; Synchronised gets the report when the thread is done.
    m_thread->StartSync(*password, ConnectionFor(m_main),
                        [this](const SyncReport& report) { Synchronised(report); });
}

// First the status bar gets the error or the count. Then new items are filed and announced per
// feed, and the feed marks are refreshed from the database. Last, the feeds page is refilled only
// where the report shows a change.
void MainFormSync::Synchronised(const SyncReport& report) {
    if (report.error.Failed()) {
        m_main.ShowMessage(
            translate("LNG_Sync_Failed").arg(QString::fromStdString(report.error.message)));
    } else {
        m_main.ShowMessage(translate("LNG_Sync_Done").arg(report.itemsStored));
    }
    // FileNewItems runs only when something was stored.
    if (FeedRetrieval* retrieval = m_main.Retrieval(); retrieval && report.itemsStored > 0)
        retrieval->FileNewItems();
    for (const SyncReport::FeedNewItems& feed : report.newItemsByFeed)
        m_main.NewItemsArrived(feed.feedId, feed.count);
    MarkSynchronisedFeeds();
    FeedsPageController* page = m_main.FeedsPage();
    if (page == nullptr)
        return;
    // The group selector is rebuilt only when groups came or went; other subscription changes only
    // refresh the page.
    if (report.subscriptions.groupsAdded > 0 || report.subscriptions.groupsRemoved > 0)
        page->FillGroupSelector();
    if (report.subscriptions.Any() || report.itemsStored > 0 || report.state.Changed() > 0)
        page->RefreshAfterOutsideChange();
}

// Blocks its caller in local event loops. First it waits while any sync runs, processing events
// for up to 50 ms at a time. Then it waits until the request's callback quits the loop. User input
// is excluded throughout, so no action can start a second client meanwhile.
SyncError MainFormSync::ServerAnswer(const std::function<SyncError(GreaderClient&)>& request) {
    TSQLiteDatabase* db = m_main.Database();
    if (db == nullptr || !m_thread)
        return {SyncErrorKind::Other, "The program is closing"};
    std::optional<SyncAccountRow> account;
    m_main.ReportingFailures([&] { account = LoadSyncAccount(*db); });
    if (!account)
        return {SyncErrorKind::Other, "No synchronisation account is set up"};
    const std::optional<std::string> password = PasswordOf(account->account);
    if (!password)
        return {SyncErrorKind::WrongLogin, translate("LNG_Sync_NoPassword").toStdString()};
    // A sync under way finishes first: one client at a time.
    while (IsSyncing())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    std::optional<SyncError> answer;
    QEventLoop wait;
    m_thread->StartRequest(account->account, *password, ConnectionFor(m_main), request,
                           [&](const SyncError& error) {
                               answer = error;
                               wait.quit();
                           });
    // The callback may already have run inside StartRequest. In that case the loop is not entered,
    // because a quit before exec would not end it.
    if (!answer)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // If the loop ends with no answer, the result reads as aborted.
    return answer.value_or(SyncError{SyncErrorKind::Other, "Aborted"});
}

// Every synchronised feed gets the same text. It is either the translated failure, or an empty
// string that clears the mark, as when the stored failure is empty after a successful sync.
void MainFormSync::MarkSynchronisedFeeds(bool clear) {
    TSQLiteDatabase* db = m_main.Database();
    FeedsPageController* page = m_main.FeedsPage();
    if (db == nullptr || page == nullptr)
        return;
    SyncFeedMarks marks;
    try {
        marks = LastSyncMarks(*db);
    } catch (const std::exception&) {
        return; // a busy file: the next sync marks them
    }
    const QString reason =
        clear || marks.failure.empty()
            ? QString()
            : translate("LNG_Sync_Failed").arg(QString::fromStdString(marks.failure));
    for (const int feedId : marks.feedIds)
        page->FeedModel()->SetFailure(feedId, reason);
}

// The password is checked here first so that its absence is shown in a dialog; ServerAnswer would
// only return it as an error.
bool MainFormSync::ServerAccepts(const std::function<SyncError(GreaderClient&)>& request) {
    TSQLiteDatabase* db = m_main.Database();
    if (db == nullptr || !m_thread)
        return false;
    std::optional<SyncAccountRow> account;
    m_main.ReportingFailures([&] { account = LoadSyncAccount(*db); });
    if (!account)
        return false;
    if (!PasswordOf(account->account)) {
        ShowFailure(m_main.Window(),
                    translate("LNG_Sync_Failed").arg(translate("LNG_Sync_NoPassword")));
        return false;
    }
    const SyncError answer = ServerAnswer(request);
    if (!answer.Failed())
        return true;
    ShowFailure(m_main.Window(),
                translate("LNG_Sync_Refused").arg(QString::fromStdString(answer.message)));
    return false;
}
