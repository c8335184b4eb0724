#pragma once

#include "organise/search.h"

#include <QRegularExpression>

#include <span>
#include <string>

class TSQLiteDatabase;

/// How many threads a scan of the items uses: one per processor core the machine reports, at
/// least one.
[[nodiscard]] int ScanWorkerCount();

/// Whether `RunParallelScan` can stand in for a scan on `db`: the data lives in a file that
/// other connections can open, and `db` holds no write transaction whose changes they would
/// not see (a transaction that has only read is fine: the other connections read the same
/// committed items up to the end the caller gives).
[[nodiscard]] bool CanScanInParallel(TSQLiteDatabase& db);

/// The scan of `RunSearch` spread over `workers` threads. The ids 1 to `highestItemId` are cut
/// into consecutive chunks; each worker opens its own read-only connection on `databasePath`,
/// compiles its own pattern and reads and tests one chunk after another, so both halves of the
/// work (reading and matching) run on every core. The calling thread takes the chunks back in
/// id order, so `control.keepGoing` and `control.onHit` are called on it exactly as by the
/// single scan: every stored id in ascending order, each hit right after its id. When
/// `keepGoing` refuses, the workers end at their next row. Workers run at most a few chunks
/// ahead of the caller. A worker's database failure, or an exception of a callback, leaves
/// through this call once every thread has ended; the hits before the failing chunk have been
/// delivered.
SearchSummary RunParallelScan(const std::string& databasePath, const SearchRequest& request,
                              const SearchControl& control, int highestItemId, int workers);

/// Tests the items `candidates` names (ascending ids, none above `highestItemId`) exactly as the
/// scan tests every item: read in chunks, by `workers` threads on connections of their own when
/// `CanScanInParallel(db)` and more than one is asked for, otherwise on `db` itself with
/// `pattern`. `control.keepGoing` is called for each candidate still stored, in ascending id,
/// and `control.onHit` right after a hit's id, on the calling thread, as by the scan. Failures
/// leave as by `RunParallelScan`.
SearchSummary TestCandidateItems(TSQLiteDatabase& db, const SearchRequest& request,
                                 const QRegularExpression& pattern, const SearchControl& control,
                                 std::span<const int> candidates, int highestItemId, int workers);
