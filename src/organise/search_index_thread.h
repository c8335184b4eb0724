#pragma once

#include <QString>
#include <QThread>

#include <atomic>

/// Builds what is missing of the search index (`BuildSearchIndex`) off the interface thread,
/// through a connection of its own on the same file. Each batch is a short write transaction,
/// so the program's own writes wait at most one batch; a stop takes effect after the current
/// batch and keeps what was indexed. The interface side polls the counters.
class TSearchIndexThread : public QThread {
    Q_OBJECT
public:
    explicit TSearchIndexThread(QString databasePath, QObject* parent = nullptr);
    ~TSearchIndexThread() override;

    /// Any thread.
    void RequestStop() { m_stop.store(true); }
    [[nodiscard]] bool StopRequested() const { return m_stop.load(); }
    /// Items indexed so far of those the build has to index (0 of 0 before it knows).
    [[nodiscard]] int Indexed() const { return m_indexed.load(); }
    [[nodiscard]] int Total() const { return m_total.load(); }
    /// After `finished()`: whether the index is complete, and why not when the database failed.
    [[nodiscard]] bool Complete() const { return m_complete; }
    [[nodiscard]] QString Failure() const { return m_failure; }

protected:
    void run() override;

private:
    const QString m_databasePath;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_indexed{0};
    std::atomic<int> m_total{0};
    bool m_complete = false;
    QString m_failure;
};
