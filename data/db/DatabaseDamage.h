#pragma once
// Whether a local database file is damaged as SQLite sees it: its header,
// its schema or one of its pages. The session asks before it opens a
// user's databases, so that a damaged file is kept aside instead of being
// shown as an empty one or failing every read.

#include <string>

#include "data/sqlite/SqliteError.h"

namespace dbdamage {

// SQLITE_CORRUPT or SQLITE_NOTADB, extended codes included: the file itself
// is damaged, not the disk, a lock or the program.
bool IsDamage(int code);
inline bool IsDamage(const SqliteError& error) {
    return IsDamage(error.Code());
}

// What is damaged in the database file at path, in SQLite's words, or empty
// when it is sound, missing, or cannot be looked at now (it cannot be
// opened, it is locked, the disk fails): those say nothing about the file.
// Reads every page once (SQLite's quick_check); writes nothing but what
// SQLite's own recovery of an interrupted write does.
std::string DamageOf(const std::string& path);

}  // namespace dbdamage
