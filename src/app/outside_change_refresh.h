#pragma once

#include "store/outside_changes.h"

#include <QObject>
#include <QTimer>

class FeedsPageController;
class TSQLiteDatabase;

/// Keeps the feed list true while another process writes the same database: every
/// `kIntervalMs` it asks whether the file changed from outside and, when it did, refreshes
/// the feed list's titles and counts and the shown feed's items.
class OutsideChangeRefresh : public QObject {
public:
    static constexpr int kIntervalMs = 2000;

    OutsideChangeRefresh(TSQLiteDatabase& db, FeedsPageController& feedsPage, QObject* parent);

private:
    void Check();

    OutsideChangeWatcher m_watcher;
    FeedsPageController& m_feedsPage;
    QTimer m_timer;
};
