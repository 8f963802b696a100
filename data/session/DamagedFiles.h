#pragma once
// Local data found damaged and kept aside. The file is renamed in its own
// folder to "<name>.damaged-YYYY-MM-DD-HHMMSS" (local time), never over
// another file, so nothing the pupil has is deleted; the program then goes
// on with a new file in its place, and an online sign-in brings the data
// back from the service. What was kept aside is told to the pupil once.

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

namespace damaged {

// What a kept file held.
enum class DataKind {
    StudyState,  // "userbook.db": the textbooks' study state and plans
    Catalogue,   // "book.db": the downloaded textbooks
    WordBook,    // "UnfamiliarWordsInfo.db": the unfamiliar-word book
    StudyLog,    // "log.db": the study and test log
    Textbook,    // "<code>.bok": one textbook's content
    Accounts,    // "AccountInfo.db": the saved accounts
};

struct KeptFile {
    DataKind kind = DataKind::StudyState;
    std::string path;       // where the file was
    std::string keptAs;     // where it is now, in the same folder
    bool restored = false;  // the sign-in that found it brought the data back from the service
};

// The name a file is kept under: "<name>.damaged-YYYY-MM-DD-HHMMSS" of the
// local time t.
std::string KeptName(const std::string& name, std::time_t t);

// Renames the file aside under KeptName with the clock's present time, in
// its folder; when that name is taken, "-2", "-3", ... follow it. A
// database's SQLite journal and WAL files ("-journal", "-wal", "-shm")
// go along under the new name, so that neither the new file nor the kept
// one loses them. The kept path, or nullopt (reported) when the file could
// not be renamed: it stays where it is then.
std::optional<std::string> SetAside(const std::string& path);

// Who a file is: a file put in its place since (a finished download, say)
// is someone else.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace damaged
