/*
 * Runs the icon worker: Request queues a feed id once, and run takes the head of the queue,
 * handles it, logs any exception on the main thread and then drops that head. HandleHead plans on
 * the main thread from the settings and the database, fetches on this thread, and stores the
 * outcome back on the main thread.
 */
#include "retrieval/feed_icon_thread.h"

#include "core/main_thread_call.h"
#include "retrieval/feed_icons.h"
#include "retrieval/retrieval_context.h"

#include <QDateTime>

#include <optional>

TFeedIconThread::TFeedIconThread(RetrievalContext& context) : m_context(context) {}

void TFeedIconThread::Request(int feedId) {
    ChangeAndWake([&] { m_queue.AppendIfAbsent(feedId); });
}

void TFeedIconThread::run() {
    // An abort belongs to the stop that asked for it; a later start fetches again.
    m_abort.store(false);
    while (WaitForWork()) {
        const std::optional<int> head = m_queue.Head();
        // An empty head means there is nothing to do yet; the loop waits again.
        if (!head)
            continue;
        try {
            HandleHead(*head);
        } catch (const std::exception& failure) {
            CallOnMainThread([&] {
                m_context.observer.Log(
                    QStringLiteral("The icon of feed %1 could not be fetched: %2")
                        .arg(QString::number(*head), QString::fromUtf8(failure.what())));
            });
        }
        // The head is dropped even after a failure, so a feed that throws does not hold up the
        // queue.
        m_queue.RemoveHeadIf(*head);
    }
}

void TFeedIconThread::HandleHead(int feedId) {
    const std::optional<IconFetchPlan> plan =
        CallOnMainThread([&]() -> std::optional<IconFetchPlan> {
            if (!m_context.settings.fetchFeedIcons)
                return std::nullopt;
            std::optional<IconFetchPlan> planned =
                PlanIconFetch(m_context.db, feedId, QDateTime::currentSecsSinceEpoch());
            // The proxy is copied into the plan so the worker thread needs no access to the
            // settings.
            if (planned && m_context.settings.useProgramProxy) {
                planned->proxyHost = m_context.settings.proxyHost.toStdString();
                planned->proxyPort = m_context.settings.proxyPort;
            }
            return planned;
        });
    if (!plan)
        return;
    const IconFetchOutcome outcome = FetchFeedIcon(*plan, m_abort);
    // An aborted fetch is not stored, so it is not recorded as a try that would make the icon wait
    // a week.
    if (m_abort.load())
        return;
    CallOnMainThread([&] {
        StoreIconOutcome(m_context.db, feedId, outcome, QDateTime::currentSecsSinceEpoch());
        if (outcome.found)
            m_context.observer.FeedIconChanged(feedId);
    });
}
