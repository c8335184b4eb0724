#pragma once

#include "sync/greader_client.h"
#include "sync/sync_run.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

class TSQLiteDatabase;

/// What a log-in from the window found: the account that answered, or why none did.
struct SyncLoginResult {
    std::optional<SyncAccount> account;
    SyncError error;
};

/// The window's synchronisation worker: one sync (or one log-in) at a time on a thread of its
/// own, so the network never holds up the window. Every database step of the sync runs on the
/// main thread through `CallOnMainThread`, each one short; the outcome is handed to the
/// callback on the main thread. Lives on the main thread.
class SyncThread : public QThread {
    Q_OBJECT
public:
    explicit SyncThread(TSQLiteDatabase& db, QObject* parent = nullptr);
    /// Stops a sync under way (its request is abandoned; what it stored stays) and waits,
    /// serving its last main-thread steps meanwhile.
    ~SyncThread() override;

    /// Starts a sync of the database's account; false (nothing started) while one runs.
    bool StartSync(std::string password, GreaderConnection connection,
                   std::function<void(const SyncReport&)> done);
    /// Tries the API roots the typed address gives with the user and password; stores
    /// nothing. False while a sync or a log-in runs.
    bool StartLogin(std::string typedAddress, std::string user, std::string password,
                    GreaderConnection connection, std::function<void(const SyncLoginResult&)> done);
    /// Logs in to `account` and makes one request of the server (a subscription edit), for a
    /// change the server must accept before it is made here. False while another runs.
    bool StartRequest(SyncAccount account, std::string password, GreaderConnection connection,
                      std::function<SyncError(GreaderClient&)> request,
                      std::function<void(const SyncError&)> done);
    [[nodiscard]] bool IsBusy() const { return isRunning() || m_busy; }
    /// Asks a running sync to stop; it ends as a failure with the message "Aborted".
    void Abort() { m_abort = true; }

protected:
    void run() override;

private:
    void Finish(std::function<void()> report);

    TSQLiteDatabase& m_db;
    std::atomic<bool> m_abort{false};
    bool m_busy = false;
    std::string m_password;
    GreaderConnection m_connection;
    // Exactly one of the three callbacks is set while the thread runs.
    std::function<void(const SyncReport&)> m_syncDone;
    std::function<void(const SyncLoginResult&)> m_loginDone;
    std::function<SyncError(GreaderClient&)> m_request;
    std::function<void(const SyncError&)> m_requestDone;
    SyncAccount m_account;
    std::string m_typedAddress;
    std::string m_user;
};
