#include "data/db/DatabaseDamage.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "data/sqlite/SqliteDatabase.h"

namespace dbdamage {

namespace {

// The first problem is enough to know the file is damaged.
constexpr const char* kQuickCheck = "PRAGMA quick_check(1)";
constexpr const char* kSound = "ok";

}  // namespace

bool IsDamage(int code) {
    if (code == SqliteError::kWrapperCode) return false;
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string DamageOf(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    try {
        SqliteDatabase db;
        db.Open(path);
        SqliteQuery row = db.Query(kQuickCheck);
        const std::string verdict = row.Eof() ? std::string(kSound) : row.GetStringField(0);
        return verdict == kSound ? std::string() : "quick_check: " + verdict;
    } catch (const SqliteError& failure) {
        return IsDamage(failure) ? std::string(failure.what()) : std::string();
    }
}

}  // namespace dbdamage
