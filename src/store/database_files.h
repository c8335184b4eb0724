#pragma once

#include <QString>

/// Whether `chosen` is the database file `database` or one of SQLite's files beside it (the
/// write-ahead log, its shared-memory index, a rollback journal), the same file under any
/// name. Reading or writing one of them outside SQLite would close a descriptor of it in this
/// process, which drops SQLite's POSIX locks on it; the program refuses such a choice.
[[nodiscard]] bool IsDatabaseOrItsCompanion(const QString& chosen, const QString& database);
