/*
 * Runs one of three jobs on the worker thread: a sync, a log-in that tries candidate API roots, or
 * one request made after logging in. Which one runs is chosen in `run` by the completion callback
 * the matching Start method set. Each Start refuses while busy, resets the abort flag, points the
 * connection's abort at it and clears the other callbacks, so `run` finds exactly one of them.
 * `Finish` hands the outcome to the main thread through a queued call. That call waits for the
 * thread to end, clears the busy flag and then runs the callback, so the callback may start the
 * next job.
 */
#include "sync/sync_thread.h"

#include "core/main_thread_call.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

SyncThread::SyncThread(TSQLiteDatabase& db, QObject* parent) : QThread(parent), m_db(db) {}

SyncThread::~SyncThread() {
    // Raised before waiting, so the connection, which points at this flag, can give up its
    // request.
    m_abort = true;
    // The sync may be waiting for a main-thread step; keep serving those until it has ended.
    while (!wait(QDeadlineTimer(10)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool SyncThread::StartSync(std::string password, GreaderConnection connection,
                           std::function<void(const SyncReport&)> done) {
    // `m_busy` stays true after `run` returns until the queued report has run, so a Start in that
    // gap is refused as well.
    if (IsBusy())
        return false;
    m_busy = true;
    // Without this reset an `Abort` left over from the previous job would end this one at once.
    m_abort = false;
    m_password = std::move(password);
    m_connection = std::move(connection);
    // Set after the move, because the connection handed in carries whatever abort pointer the
    // caller left in it.
    m_connection.abort = &m_abort;
    m_syncDone = std::move(done);
    // `run` chooses its job by which callback is set, so the other jobs' callbacks must be empty.
    m_loginDone = nullptr;
    m_requestDone = nullptr;
    start();
    return true;
}

bool SyncThread::StartLogin(std::string typedAddress, std::string user, std::string password,
                            GreaderConnection connection,
                            std::function<void(const SyncLoginResult&)> done) {
    if (IsBusy())
        return false;
    m_busy = true;
    m_abort = false;
    m_typedAddress = std::move(typedAddress);
    m_user = std::move(user);
    m_password = std::move(password);
    m_connection = std::move(connection);
    m_connection.abort = &m_abort;
    m_loginDone = std::move(done);
    m_syncDone = nullptr;
    m_requestDone = nullptr;
    start();
    return true;
}

bool SyncThread::StartRequest(SyncAccount account, std::string password,
                              GreaderConnection connection,
                              std::function<SyncError(GreaderClient&)> request,
                              std::function<void(const SyncError&)> done) {
    if (IsBusy())
        return false;
    m_busy = true;
    m_abort = false;
    m_account = std::move(account);
    m_password = std::move(password);
    m_connection = std::move(connection);
    m_connection.abort = &m_abort;
    m_request = std::move(request);
    m_requestDone = std::move(done);
    m_syncDone = nullptr;
    m_loginDone = nullptr;
    start();
    return true;
}

void SyncThread::run() {
    // The request job is tested first, then the sync; with neither callback set the job is a
    // log-in.
    if (m_requestDone) {
        GreaderClient client(m_account, m_connection);
        SyncError error = client.Login(m_password);
        // The request is made only after a successful log-in; a failed log-in is reported as its
        // own error.
        if (!error.Failed())
            error = m_request(client);
        Finish([this, error] {
            // Moved out and cleared before the call, so a callback that starts another request
            // keeps its new `m_requestDone` instead of having it wiped afterwards.
            const auto done = std::move(m_requestDone);
            m_requestDone = nullptr;
            m_request = nullptr;
            done(error);
        });
        return;
    }
    if (m_syncDone) {
        // Each database step of the sync goes through `CallOnMainThread`, which runs it against
        // `m_db` on the main thread.
        const SyncDatabaseStep onMain = [this](const std::function<void(TSQLiteDatabase&)>& step) {
            CallOnMainThread([&] { step(m_db); });
        };
        SyncReport report;
        // Any exception from the sync becomes an error of kind Other, so the callback still runs
        // and `m_busy` is still cleared.
        try {
            report = RunSync(onMain, m_password, m_connection);
        } catch (const std::exception& failure) {
            report.error = {SyncErrorKind::Other, failure.what()};
        }
        Finish([this, report] { m_syncDone(report); });
        return;
    }
    SyncLoginResult result;
    const std::vector<std::string> roots = ApiRootCandidates(m_typedAddress);
    // With no candidate roots the loop below does nothing, and this error is the result.
    if (roots.empty())
        result.error = {SyncErrorKind::NotAnApi, "not an http or https address"};
    // Roots are tried in order, and the first one that accepts the log-in wins. Example: roots A
    // and B. If A fails with a network error and B with WrongLogin, the result is B's WrongLogin.
    // If both fail with network errors, A's error stays.
    for (const std::string& root : roots) {
        GreaderClient client({root, m_user}, m_connection);
        const SyncError error = client.Login(m_password);
        if (!error.Failed()) {
            result.account = SyncAccount{root, m_user};
            result.error = {};
            break;
        }
        // The first root's failure says most, unless a later one refused the login itself.
        if (!result.error.Failed() || error.kind == SyncErrorKind::WrongLogin)
            result.error = error;
        // A refused log-in or an abort ends the search; any other failure moves on to the next
        // root.
        if (error.kind == SyncErrorKind::WrongLogin || m_abort)
            break;
    }
    Finish([this, result] { m_loginDone(result); });
}

void SyncThread::Finish(std::function<void()> report) {
    // The password is dropped as soon as the job has ended, before the outcome is reported.
    m_password.clear();
    // Handed to the main thread after the thread has ended, so the callback may start the next.
    QMetaObject::invokeMethod(
        this,
        [this, report = std::move(report)] {
            // The queued call can arrive before `run` has quite returned; waiting here makes
            // `isRunning` false before `m_busy` is cleared, so `IsBusy` turns false only when a
            // new `start` is possible.
            wait();
            m_busy = false;
            report();
        },
        Qt::QueuedConnection);
}
