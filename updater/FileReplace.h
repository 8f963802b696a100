#pragma once
// Putting a checked file in its place, replacing what is there. The file's
// bytes are synced, then it is renamed onto the target and the folder is
// synced; across file systems it is copied beside the target the way
// MoveFileInPlace does it, and only then removed from its old place, so the
// target is always either the old file or the whole new one, also after a
// power failure. Missing folders of the target are created.
// When the target existed, the new file takes its permission bits, so a
// replaced program keeps its run bit. Nothing here throws. Any thread.

#include <filesystem>
#include <string>

namespace updater {

// False with a reason in error when the target was left as it was.
bool ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// True when the folder that would receive a file put at to (the nearest of
// its folders that exists, when some are still to be made) is a folder this
// process may not write into: a system installation, a read-only mount. Any
// other reason a placing may fail is left to ReplaceFileWith to report.
bool ReceivingFolderIsReadOnly(const std::filesystem::path& to);

// Adds the run bits (where the read bits are set) to a file.
bool MakeRunnable(const std::filesystem::path& file);

}  // namespace updater
