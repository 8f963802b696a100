#pragma once
// Small helpers shared by the files of CUserBook and its cache writer; not
// part of any interface.

#include <ctime>
#include <string>

#include "data/db/DBAccess.h"

namespace userbook {

// The stored form of a time: local "%Y-%m-%d %H:%M:%S", or an empty text
// for -1 (none).
std::string TimeOrEmpty(std::time_t t);

// A file of the signed-in user's folder. Throws std::invalid_argument when
// the user name is not a plain file name.
std::string UserFile(const std::string& name);

// Runs one statement on db and raises SqliteError when it fails, so that a
// caller inside a transaction can roll the whole of it back.
void RunStatement(CDBAccess& db, const char* sql, const SqlParams& params);

}  // namespace userbook
