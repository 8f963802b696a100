/*
 * Lists, deletes and moves the files of folders without replacing anything. Deleting and moving
 * both work from a listing taken beforehand, whose entries carry the status of the entry itself;
 * that status decides what is a file, a link or a folder. A single move first tries a rename and
 * turns to copying only when the rename reports EXDEV. The copying path removes the source last,
 * so a failure before that point leaves the original in place.
 */
#include "data/session/FolderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "data/common/FileDescriptor.h"
#include "data/common/ReplacementFile.h"

namespace fs = std::filesystem;

namespace sessionfolders {

namespace {

struct Entry {
    fs::path path;
    fs::file_status status;  // of the entry itself, links not followed
};

// The folder's entries, read in full before any of them is changed.
std::optional<std::vector<Entry>> List(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A folder that cannot be opened gives nullopt while an empty one gives an empty list, so the
    // callers can tell failure from nothing to do.
    if (error) return std::nullopt;
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::error_code statusError;
        fs::file_status status = it->symlink_status(statusError);
        if (!statusError) entries.push_back({it->path(), status});
    }
    return entries;
}

// Folders fail this test, as do pipes, sockets and devices; MoveEntries passes over them without
// counting them as left behind.
bool IsMovable(const fs::file_status& status) {
    return fs::is_regular_file(status) || fs::is_symlink(status);
}

bool IsFolder(const fs::file_status& status) {
    return fs::is_directory(status);  // a link to a folder is a link, not a folder
}

MoveResult ResultOf(int error) {
    if (error == 0) return MoveResult::Moved;
    return error == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
}

// A source that is already gone is no error to fs::remove and counts as Moved. Failed here means
// that the target has been made but the source could not be removed.
MoveResult RemoveSource(const fs::path& from) {
    std::error_code error;
    fs::remove(from, error);
    return error ? MoveResult::Failed : MoveResult::Moved;
}

// The link's target text is copied as it stands, so a relative target resolves from the new
// folder, just as it would after a rename.
MoveResult CopyLink(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::path target = fs::read_symlink(from, error);
    if (error) return MoveResult::Failed;
    if (::symlink(target.c_str(), to.c_str()) != 0) return ResultOf(errno);  // never replaces
    return RemoveSource(from);
}

// A copy beside the target with the file's permission bits and time,
// published under the target's name only when that is still free.
MoveResult CopyFile(const fs::path& from, const fs::path& to) {
    // O_NOFOLLOW makes the open fail if a link has taken the file's place since its status was
    // read. The mode and time then come from the open descriptor, so they belong to the very file
    // being copied.
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!source.IsOpen() || ::fstat(source.Get(), &info) != 0) return MoveResult::Failed;
    ReplacementFile copy(to.string());
    ::fchmod(copy.Fd(), info.st_mode & 07777);
    // The bytes go in before the time is set, because writing would update the modification time
    // again.
    copy.CopyFrom(source.Get());
    // The copy is sound without its old time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    ::futimens(copy.Fd(), times);
    // This catches a name taken after CopyThenRemove looked; the source is then left alone.
    return copy.CommitNoReplace() ? MoveResult::Moved : MoveResult::TargetExists;
}

}  // namespace

// Compares whole path elements, not text: with the root /data/User, the path /data/User2/x is
// rejected because User2 differs from User.
bool IsInside(const fs::path& path, const fs::path& root) {
    std::error_code error;
    const fs::path resolvedPath = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) return false;
    const fs::path resolvedRoot = fs::weakly_canonical(fs::absolute(root, error), error);
    // An empty root has no elements to compare, so without this test any non-empty path would
    // count as inside it.
    if (error || resolvedRoot.empty()) return false;
    auto p = resolvedPath.begin();
    for (auto r = resolvedRoot.begin(); r != resolvedRoot.end(); ++r, ++p) {
        if (r->empty()) continue;  // the empty element of a trailing separator
        if (p == resolvedPath.end() || *p != *r) return false;
    }
    // At least one named element must be left after the root's own, otherwise the path is the root
    // itself.
    for (; p != resolvedPath.end(); ++p) {
        if (!p->empty()) return true;
    }
    return false;
}

bool IsSkippedFolder(const std::string& name) {
    // The empty test comes first because front() on an empty string is undefined.
    return name.empty() || name.front() == '.' || name == "temp";
}

bool DeleteFiles(const fs::path& folder) {
    const std::optional<std::vector<Entry>> entries = List(folder);
    if (!entries) return false;
    for (const Entry& entry : *entries) {
        if (IsFolder(entry.status)) {
            // The nested result is dropped: a subfolder that cannot be listed does not stop the
            // rest or change the returned value.
            if (!IsSkippedFolder(entry.path.filename().string())) DeleteFiles(entry.path);
            continue;
        }
        std::error_code ignored;  // a file that cannot be deleted stays
        fs::remove(entry.path, ignored);
    }
    return true;
}

MoveResult MoveFileNoReplace(const fs::path& from, const fs::path& to) {
    const int error = RenameNoReplace(AT_FDCWD, from, AT_FDCWD, to);
    if (error == EXDEV) return CopyThenRemove(from, to);
    return ResultOf(error);
}

MoveResult CopyThenRemove(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (error) return MoveResult::Failed;
    if (fs::is_symlink(status)) return CopyLink(from, to);
    // This early look only saves copying a whole file for nothing; the commit in CopyFile is what
    // guards the name. Looking at the entry itself makes a dangling link count as taken.
    if (fs::exists(fs::symlink_status(to, error))) return MoveResult::TargetExists;
    try {
        const MoveResult copied = CopyFile(from, to);
        return copied == MoveResult::Moved ? RemoveSource(from) : copied;
    } catch (const std::system_error&) {
        return MoveResult::Failed;
    }
}

namespace {

// Moves the movable entries of one folder; the number that stayed.
int MoveEntries(const std::vector<Entry>& entries, const fs::path& to) {
    int stayed = 0;
    for (const Entry& entry : entries) {
        if (!IsMovable(entry.status)) continue;
        if (MoveFileNoReplace(entry.path, to / entry.path.filename()) != MoveResult::Moved) ++stayed;
    }
    return stayed;
}

}  // namespace

// The result adds up all visited folders: one taken name at the top and two in a subfolder give 3.
int MoveFiles(const fs::path& from, const fs::path& to) {
    const std::optional<std::vector<Entry>> entries = List(from);
    if (!entries) return -1;
    int stayed = MoveEntries(*entries, to);
    for (const Entry& entry : *entries) {
        if (!IsFolder(entry.status) || IsSkippedFolder(entry.path.filename().string())) continue;
        // Listed before the target folder is made, so an unreadable subfolder leaves no new folder
        // at the target, while an empty one does get its counterpart.
        const std::optional<std::vector<Entry>> files = List(entry.path);
        if (!files) continue;
        const fs::path target = to / entry.path.filename();
        std::error_code ignored;  // when it cannot be made, the moves below fail and are counted
        fs::create_directory(target, ignored);
        stayed += MoveEntries(*files, target);
    }
    return stayed;
}

}  // namespace sessionfolders
