#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

/// Keeps a second copy of the program from running: the first copy holds a lock file in the
/// user's runtime folder for as long as it runs. A copy that dies leaves a stale lock, which the
/// next start recognises by its dead process and takes over.
class SingleInstance {
public:
    /// Tries to take the lock at `lockPath`.
    explicit SingleInstance(const QString& lockPath = DefaultLockPath());
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// True when another running copy holds the lock.
    [[nodiscard]] bool AlreadyRunning() const { return !m_owned; }

    /// "<runtime folder>/nimbrel-3-76B4427A83EABEB780324880241A0896.lock".
    [[nodiscard]] static QString DefaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_owned = false;
};
