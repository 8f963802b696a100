#pragma once
// Putting checked files in their place below folders opened once. A
// relative path is walked from the folder's descriptor part by part without
// following a link, so a link swapped in after a check can never send a
// file elsewhere; right before the rename the walked folders must still be
// at their names, so a folder moved away or swapped meanwhile gets nothing
// either. A file goes in place the way MoveFileInPlace puts it there: its
// bytes synced before the rename and the folder after it (across file
// systems copied beside the target first), so the target is always the old
// file or the whole new one, also after a power failure. When the target
// existed, the new file takes its permission bits, so a replaced program
// keeps its run bit. Nothing here throws. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/common/FileDescriptor.h"

namespace updater {

// A folder to put files below, opened by its path once (the path itself is
// the trusted place and may pass links).
std::optional<FileDescriptor> OpenRootFolder(const std::filesystem::path& folder, std::string& error);

// The folders from a root down to the one that holds a relative path's
// last part, each opened from the one above without following a link.
class FolderWalk {
public:
    // Nullopt with a reason in error when a part is a link or no folder, or
    // is missing and create is false. Made folders are 0755 before the umask.
    static std::optional<FolderWalk> Open(int root, std::string_view relativePath, bool create, std::string& error);

    int Fd() const { return folders_.empty() ? root_ : folders_.back().Get(); }
    const std::string& Name() const { return name_; }
    // True while each walked folder is still the entry of its name in the
    // one above: none moved away or swapped for a link since the walk.
    bool StillInPlace() const;

private:
    int root_ = -1;
    std::vector<FileDescriptor> folders_;
    std::vector<std::string> parts_;
    std::string name_;
};

// The plain file at the relative path below the root, opened for reading;
// not open when it is missing, a link or no plain file.
FileDescriptor OpenFileBelow(int root, std::string_view relativePath);

// True when no existing part of the relative path below the root (its last
// part included) is a link; missing parts are fine, they will be made.
bool PassesNoLink(int root, std::string_view relativePath);

// Puts the file at the relative path below from in the place of the same
// path below to, making its missing folders. False with a reason in error
// when the target was left as it was.
bool PlaceFile(int from, int to, const std::string& relativePath, std::string& error);

// True when the folder that would receive a file put at to (the nearest of
// its folders that exists, when some are still to be made) is a folder this
// process may not write into: a system installation, a read-only mount. Any
// other reason a placing may fail is left to PlaceFile to report.
bool ReceivingFolderIsReadOnly(const std::filesystem::path& to);

// Adds the run bits (where the read bits are set) to a file.
bool MakeRunnable(const std::filesystem::path& file);
bool MakeRunnable(int fd);

}  // namespace updater
