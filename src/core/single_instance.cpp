#include "core/single_instance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath)) {
    // The lock lives as long as the program; a running holder is never considered stale.
    m_lock->setStaleLockTime(0);
    m_owned = m_lock->tryLock(0);
}

QString SingleInstance::DefaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/nimbrel-3-76B4427A83EABEB780324880241A0896.lock");
}
