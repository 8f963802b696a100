// CUser's folder helpers of the login: the checks and reports around the
// file work of data/session/FolderFiles.h.

#include <filesystem>
#include <string>
#include <system_error>

#include "data/common/ErrorReport.h"
#include "data/session/FolderFiles.h"
#include "data/session/Session.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderFunc = "void CUser::SetEventSignal()";
constexpr const char* kFolderText = "SetEventSignal()";

bool InDataFolder(const std::string& folder) {
    return sessionfolders::IsInside(folder, CUser::ProgramFolder());
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::weakly_canonical(fs::absolute(a, error), error) == fs::weakly_canonical(fs::absolute(b, error), error);
}

// Two separate folders of the data folder: a move into its own subfolder
// would visit what it has just moved.
bool SeparateDataFolders(const std::string& from, const std::string& to) {
    return InDataFolder(from) && InDataFolder(to) && !SameFolder(from, to) &&
           !sessionfolders::IsInside(from, to) && !sessionfolders::IsInside(to, from);
}

}  // namespace

int CUser::DeleteFolderFiles(const std::string& folder) {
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

int CUser::MoveFolderFiles(const std::string& from, const std::string& to) {
    try {
        if (!SeparateDataFolders(from, to)) {
            ReportError(kFolderFunc, kFolderText, "the folders are not two separate folders of the data folder");
            return -1;
        }
        const int stayed = sessionfolders::MoveFiles(from, to);
        // Files kept apart are never silent.
        if (stayed > 0) {
            ReportError(kFolderFunc, kFolderText,
                        std::to_string(stayed) + " files stayed: their names are taken at the target or they "
                                                 "could not be moved");
        }
        return stayed;
    } catch (...) {
        ReportCaught(kFolderFunc, kFolderText);
        return -1;
    }
}
