#pragma once
// Where update files go, and which listed paths may go there. Three roots:
//  program folder  where the programs are (the updater's own folder): the
//                  final place of every installed file
//  staging folder  the data folder's "update/": checked files waiting to be
//                  installed, the list included (the main program fetches
//                  its own copy of the list to the same place)
//  download folder the cache folder's "update/": files while they arrive;
//                  whatever is there when a check starts is a killed run's
// A listed path is used below a root only when it is a plain relative path
// ("..", ".", empty parts, absolute paths and control characters refused)
// and no part of it that exists below the root is a symbolic link.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

struct UpdateFolders {
    std::filesystem::path program;
    std::filesystem::path staging;
    std::filesystem::path download;

    // The program's folders: the executable's folder, and "update/" of the
    // data and cache folders (CPathConfig).
    static UpdateFolders ForThisProgram();
};

// True for "a", "a/b.dll": parts that are plain file names, joined by "/".
bool IsSafeRelativePath(std::string_view path);

// root / path when the path is safe and no existing part of it below root
// (the last one included) is a link; nullopt otherwise.
std::optional<std::filesystem::path> PathBelow(const std::filesystem::path& root, std::string_view path);

}  // namespace updater
