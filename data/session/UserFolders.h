#pragma once
// The user's folders: the data folder, the user's folder under "User" (and
// its "temp" copy during a login run), and the checked file work of the
// login on them (FolderFiles.h does the file work itself). Any thread.

#include <string>

namespace userfolders {

// The data folder (the writable program folder), ending in "/".
std::string ProgramFolder();
// ProgramFolder() + folder word + "/" + user name + "/". Throws
// std::invalid_argument for a folder word other than "User" or "temp" and
// for a user name that is no plain folder name.
std::string UserFolder(const std::string& folderWord, const std::string& user);

// Deletes every file of a folder inside the data folder and of its
// subfolders at any depth, keeps every folder, and leaves subfolders named
// "temp" or beginning with "." alone. 1, or 0 when the folder is not inside
// the data folder (reported) or cannot be listed.
int DeleteFolderFiles(const std::string& folder);
// Moves the files of a folder and of its direct subfolders to the same
// places under another; both inside the data folder, neither inside the
// other. A file whose name is taken at the target stays in the source.
// Returns the number of files that stayed (reported when not 0), or -1 when
// the folders are refused (reported) or the source cannot be listed.
int MoveFolderFiles(const std::string& from, const std::string& to);

// Moves back what a login killed with the process left in the "temp" copy
// of a user's folder; files whose names the user's folder holds too go to a
// hidden ".kept-<time>" folder of it (reported), never lost.
void BringBackUnfinishedLogin(const std::string& userDir, const std::string& tempDir);

}  // namespace userfolders
