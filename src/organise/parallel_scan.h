#pragma once

#include "organise/search.h"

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
