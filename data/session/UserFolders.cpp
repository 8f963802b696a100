// The user's folders, and the checks and reports around the file work of
// data/session/FolderFiles.h.

#include "data/session/UserFolders.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/common/TimeText.h"
#include "data/session/FolderFiles.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAfterLoginFunc = "UINT CUser::AfterLoginThread(LPVOID)";
constexpr const char* kFolderFunc = "void CUser::SetEventSignal()";
constexpr const char* kFolderText = "SetEventSignal()";

bool IsFolderWord(const std::string& word) {
    return word == "User" || word == "temp";
}

bool InDataFolder(const std::string& folder) {
    return sessionfolders::IsInside(folder, userfolders::ProgramFolder());
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::weakly_canonical(fs::absolute(a, error), error) == fs::weakly_canonical(fs::absolute(b, error), error);
}

// Two separate folders of the data folder: a move into its own subfolder
// would visit what it has just moved.
bool SeparateDataFolders(const std::string& from, const std::string& to) {
    return InDataFolder(from) && InDataFolder(to) && !SameFolder(from, to) && !sessionfolders::IsInside(from, to) &&
           !sessionfolders::IsInside(to, from);
}

bool HasFiles(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error)) return true;
    }
    return false;
}

// A hidden folder of the user's folder, named for now, for files that a
// killed run left in "temp" and whose names the user's folder holds too.
fs::path KeptFolder(const std::string& userDir) {
    std::string stamp = FormatTime(platform::CurrentClock().Now());
    for (char& c : stamp) {
        if (c == ' ' || c == ':') c = '-';
    }
    fs::path folder = fs::path(userDir) / (".kept-" + stamp);
    for (int n = 2; fs::exists(folder); ++n) folder = fs::path(userDir) / (".kept-" + stamp + "-" + std::to_string(n));
    return folder;
}

}  // namespace

namespace userfolders {

std::string ProgramFolder() {
    return CPathConfig::GetInstance().GetDataDir();
}

std::string UserFolder(const std::string& folderWord, const std::string& user) {
    if (!IsFolderWord(folderWord)) throw std::invalid_argument("the folder word is neither \"User\" nor \"temp\"");
    if (!IsPlainFileName(user)) throw std::invalid_argument("the user name is no plain folder name");
    return ProgramFolder() + folderWord + "/" + user + "/";
}

void BringBackUnfinishedLogin(const std::string& userDir, const std::string& tempDir) {
    if (!HasFiles(tempDir)) return;
    fs::create_directories(userDir);
    MoveFolderFiles(tempDir, userDir);
    if (!HasFiles(tempDir)) return;
    // Both copies hold such a file: neither is thrown away.
    const fs::path kept = KeptFolder(userDir);
    fs::create_directories(kept);
    MoveFolderFiles(tempDir, kept.string());
    ReportError(kAfterLoginFunc, "files of an unfinished login kept in " + kept.filename().string());
}

int DeleteFolderFiles(const std::string& folder) {
    try {
        if (!InDataFolder(folder)) {
            ReportError(kFolderFunc, kFolderText, "the folder is not inside the data folder");
            return 0;
        }
        return sessionfolders::DeleteFiles(folder) ? 1 : 0;
    } catch (...) {
        ReportCaught(kFolderFunc, kFolderText);
        return 0;
    }
}

int MoveFolderFiles(const std::string& from, const std::string& to) {
    try {
        if (!SeparateDataFolders(from, to)) {
            ReportError(kFolderFunc, kFolderText, "the folders are not two separate folders of the data folder");
            return -1;
        }
        const int stayed = sessionfolders::MoveFiles(from, to);
        // Files kept apart are never silent.
        if (stayed > 0) {
            ReportError(kFolderFunc, kFolderText,
                        std::to_string(stayed) +
                            " files stayed: their names are taken at the target or they "
                            "could not be moved");
        }
        return stayed;
    } catch (...) {
        ReportCaught(kFolderFunc, kFolderText);
        return -1;
    }
}

}  // namespace userfolders
