#pragma once

#include <QDateTime>

#include <string>
#include <vector>

class TSQLiteDatabase;

/// Whether a feed last checked at `lastChecked` (a stored timestamp, empty when never) is due
/// at `now` with an interval of `checkEvery` seconds. Compared as text, as timestamps sort so;
/// a threshold equal to the last check is not due yet.
[[nodiscard]] bool IsFeedDue(const std::string& lastChecked, int checkEvery, const QDateTime& now);

/// The feeds due at `now`, in title order: the order the scheduler queues them in. A feed whose
/// server asked not to be asked again before a later time is left out.
[[nodiscard]] std::vector<int> DueFeeds(TSQLiteDatabase& db, const QDateTime& now);
