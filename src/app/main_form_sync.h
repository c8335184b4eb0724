#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MainWindowContext;
class SecretStore;
class SyncAccountForm;
class GreaderClient;
class SyncThread;
struct SyncAccount;
struct SyncError;
struct SyncReport;

/// The main window's synchronisation with a self-hosted aggregator: File ▸ Synchronisation…,
/// a sync at the account's interval (looked at on the scheduler's 30-second beat), and with
/// F5 and, for a synchronised feed, Shift+F5. A sync runs on its own thread; its outcome goes
/// to the status bar, a failure with its reason, and the lists follow what it changed. The
/// API password lives in the desktop's secret store; where none runs, the one typed in the
/// dialog serves until the program ends.
class MainFormSync : public QObject {
    Q_OBJECT
public:
    MainFormSync(MainWindowContext& main, SecretStore* secrets);
    ~MainFormSync() override;

    /// Once the database is open: the worker and the beat.
    void Start();
    /// Ends a sync under way, before the database closes.
    void Stop();

    void ShowAccountDialog();
    /// Starts a sync now when there is an account and none runs.
    void SyncNow();
    [[nodiscard]] bool IsSyncing() const;
    /// Makes `request` of the account's server and waits for its answer, the window painting
    /// but taking no input meanwhile. True when the server accepted it; a refusal or failure
    /// is shown and gives false. Without an account or a password, false after saying so.
    bool ServerAccepts(const std::function<SyncError(GreaderClient&)>& request);
    /// The same without showing anything: the server's answer, or why it could not be asked.
    /// A `ServerCall` for the operations that send several requests and report them together.
    SyncError ServerAnswer(const std::function<SyncError(GreaderClient&)>& request);
    [[nodiscard]] SyncAccountForm* AccountForm();

private:
    void SyncIfDue();
    [[nodiscard]] std::optional<std::string> PasswordOf(const SyncAccount& account);
    void Synchronised(const SyncReport& report);
    /// Marks the synchronised feeds' rows with the last sync's failure, or clears them; with
    /// `clear`, clears them whatever the account says (before it goes).
    void MarkSynchronisedFeeds(bool clear = false);

    MainWindowContext& m_main;
    SecretStore* m_secrets;
    std::unique_ptr<SyncThread> m_thread;
    QPointer<SyncAccountForm> m_form;
    QTimer m_beat;
    /// The password typed this run, where no secret store keeps it.
    std::optional<std::string> m_sessionPassword;
};
