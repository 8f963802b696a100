// The installation of the staged files, on the download thread after the
// last download. Nothing is moved or run unless every entry's staged file is
// there and matches the list, every final place stays inside the program
// folder without passing through a link, and every folder that receives a
// file may be written (a system installation's may not).

#include <filesystem>
#include <system_error>

#include "updater/FileReplace.h"
#include "updater/MainProgram.h"
#include "updater/UpdatePaths.h"
#include "updater/UpdaterDlg.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

enum class Rule {
    StaysStaged,  // files of "Skins" and the updater itself
    RunSetup,
    Move,
};

Rule RuleFor(const std::string& path) {
    if (FolderPart(path) == kSkinsFolder) return Rule::StaysStaged;
    if (path == kSetupPath) return Rule::RunSetup;
    if (path == kUpdaterPath) return Rule::StaysStaged;
    return Rule::Move;
}

bool MatchesList(const fs::path& staged, const UpdateEntry& entry) {
    if (!entry.check) return false;
    const std::optional<FileDigest> digest = DigestOfFile(staged);
    return digest && *digest == *entry.check;
}

// Asked of every file before the first one moves, so that a program folder
// we may not write into is never left half old and half new.
bool SomePlaceIsReadOnly(const fs::path& programFolder, const std::vector<UpdateEntry>& entries) {
    for (const UpdateEntry& entry : entries) {
        if (RuleFor(entry.relativePath) != Rule::Move) continue;
        const auto target = PathBelow(programFolder, entry.relativePath);
        if (target && ReceivingFolderIsReadOnly(*target)) return true;
    }
    return false;
}

}  // namespace

// Staged files of an older run count only when they match this list.
bool CUpdaterDlg::AllFilesDownloaded(const std::vector<UpdateEntry>& entries) const {
    for (const UpdateEntry& entry : entries) {
        const auto staged = PathBelow(config_.folders.staging, entry.relativePath);
        if (!staged || !MatchesList(*staged, entry)) return false;
        if (RuleFor(entry.relativePath) == Rule::Move && !PathBelow(config_.folders.program, entry.relativePath)) {
            return false;
        }
    }
    return true;
}

InstallOutcome CUpdaterDlg::InstallFiles(const std::vector<UpdateEntry>& entries) {
    if (!AllFilesDownloaded(entries)) return InstallOutcome::SomeMissing;
    if (SomePlaceIsReadOnly(config_.folders.program, entries)) return InstallOutcome::ProgramFolderReadOnly;
    bool moveFailed = false;
    std::optional<bool> setupStarted;
    for (const UpdateEntry& entry : entries) {
        // Looked up again: a link that appeared since the check is refused too.
        const auto staged = PathBelow(config_.folders.staging, entry.relativePath);
        switch (RuleFor(entry.relativePath)) {
            case Rule::StaysStaged:
                break;
            case Rule::RunSetup:
                setupStarted = staged && MakeRunnable(*staged) && StartProgram(*staged);
                break;
            case Rule::Move: {
                const auto target = PathBelow(config_.folders.program, entry.relativePath);
                std::string error;
                if (!staged || !target || !ReplaceFileWith(*staged, *target, error)) moveFailed = true;
                break;
            }
        }
    }
    if (setupStarted == false) return InstallOutcome::SetupFailed;
    if (moveFailed) return InstallOutcome::MoveFailed;
    // The list leaves the staging folder only after a good installation, so
    // that the main program offers the update again after a failed one.
    std::error_code ignored;
    fs::remove(config_.folders.staging / kListName, ignored);
    return setupStarted ? InstallOutcome::SetupStarted : InstallOutcome::Installed;
}

}  // namespace updater
