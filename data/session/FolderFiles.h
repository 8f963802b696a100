#pragma once
// The file work of the session's folder helpers: emptying a user's folder of
// its files and moving a user's files between the "User" and "temp" copies.
// No file is ever lost or replaced:
//  - a move is a rename that never replaces an existing file; across file
//    systems the file is copied beside the target as a replacement file
//    (data/common/ReplacementFile.h), synced, published under its name
//    (again never replacing) and only then removed from the source;
//  - a file whose name is taken at the target stays where it is;
//  - links are moved or deleted as links; a link to a folder is never
//    followed, so nothing outside the folders given is touched.
// Nothing here throws; the callers decide what to report. Any thread.

#include <filesystem>
#include <string>

namespace sessionfolders {

// True when path lies strictly below root once both are resolved (links
// followed as far as the paths exist); root itself is not inside.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& root);

// True when a subfolder of this name is left alone by both helpers: the
// login's own "temp" folder and hidden folders.
bool IsSkippedFolder(const std::string& name);

// Deletes every file of the folder and of its subfolders at any depth and
// keeps every folder; skipped subfolders (IsSkippedFolder) are not entered.
// A file that cannot be deleted stays. False when the folder cannot be listed.
bool DeleteFiles(const std::filesystem::path& folder);

enum class MoveResult {
    Moved,         // the file is at the target and no longer at the source
    TargetExists,  // the target name is taken: nothing changed
    Failed,        // the file is still at the source (a copy may be at the target too)
};

// Moves one file (or link) to the target path without replacing anything.
MoveResult MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// The move across file systems: copy, sync, publish, then remove the source.
MoveResult CopyThenRemove(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the files of `from` and of its direct subfolders to the same places
// under `to`, creating a missing subfolder there (one level). Deeper folders
// and skipped subfolders are not visited; the source folders stay. Returns
// how many files of the visited folders stayed behind, or -1 when `from`
// cannot be listed.
int MoveFiles(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sessionfolders
