/*
 * Moves a damaged file to a free, dated name in its own folder and takes its SQLite companion
 * files along. The main file goes first and the companions follow only if that worked, so a failed
 * move leaves the set together. Exceptions on the way are reported and become nullopt. IdentityOf
 * is separate: it lets a caller compare the file at a path at two moments.
 */
#include "data/session/DamagedFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "data/common/ErrorReport.h"
#include "data/session/FolderFiles.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace damaged {

namespace {

constexpr const char* kFunc = "void damaged::SetAside(const std::string& path)";
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

std::string LocalStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 at 07:08:09 gives
    // "2024-03-05-070809".
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    // Links are not followed, so a dangling link also counts as a taken name.
    return fs::exists(fs::symlink_status(path, error));
}

// The first free name, its companions' names included.
fs::path FreeKeptPath(const fs::path& path) {
    const std::string base = KeptName(path.filename().string(), platform::CurrentClock().Now());
    // The clock is read once, so all candidates share one stamp: if
    // "book.db.damaged-2024-03-05-070809" is taken, the next tried ends in "-070809-2". A leftover
    // companion also rules a name out, or the kept database would sit beside a foreign journal.
    for (int n = 1;; ++n) {
        const fs::path candidate = path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        bool free = !Exists(candidate);
        for (const char* companion : kCompanions) free = free && !Exists(candidate.string() + companion);
        if (free) return candidate;
    }
}

}  // namespace

std::string KeptName(const std::string& name, std::time_t t) {
    return name + ".damaged-" + LocalStamp(t);
}

std::optional<std::string> SetAside(const std::string& path) {
    try {
        const fs::path from(path);
        const fs::path kept = FreeKeptPath(from);
        // The name was free a moment ago but may be taken by now, hence a move that refuses to
        // replace.
        if (sessionfolders::MoveFileNoReplace(from, kept) != sessionfolders::MoveResult::Moved) {
            ReportError(kFunc, "the damaged file " + from.filename().string() + " could not be kept aside");
            return std::nullopt;
        }
        // A journal left behind would be the new file's to roll back, or to delete.
        for (const char* companion : kCompanions) {
            // The suffix goes after the whole kept name, where SQLite looks for it. A companion
            // that cannot be moved is only reported; the kept path is still returned.
            const fs::path journal = from.string() + companion;
            if (Exists(journal) && sessionfolders::MoveFileNoReplace(journal, kept.string() + companion) !=
                                       sessionfolders::MoveResult::Moved) {
                ReportError(kFunc, "the journal " + journal.filename().string() + " of a damaged file stayed");
            }
        }
        ReportError(kFunc, "damaged file " + from.filename().string() + " kept as " + kept.filename().string());
        return kept.string();
    } catch (...) {
        ReportCaught(kFunc, "the damaged file could not be kept aside");
        return std::nullopt;
    }
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat status {};
    // stat follows links, so the identity is that of the target file.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace damaged
