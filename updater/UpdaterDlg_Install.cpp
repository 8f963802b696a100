// The installation of the staged files, on the download thread after the
// last download (or on a thread of its own when a cut-off one is finished).
// A journal, the list it goes by, is on the disk from before the first move
// until the last step, so that a kill or a power failure in between is
// finished at the next start. The staging and the program folder are opened once and
// every file is reached from them without following a link. Nothing is
// moved or run unless every entry's staged file is there and matches the
// list, no final place passes through a link, and every folder that
// receives a file may be written (a system installation's may not).

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "data/app/UpdateJournal.h"
#include "data/common/ReplacementFile.h"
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

bool FileMatches(int root, const UpdateEntry& entry) {
    const FileDescriptor file = OpenFileBelow(root, entry.relativePath);
    if (!file.IsOpen()) return false;
    const std::optional<FileDigest> digest = DigestOfDescriptor(file.Get());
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

// The setup program runs from the descriptor of the file that matched.
bool RunStagedSetup(int staging, const UpdateEntry& entry) {
    const FileDescriptor file = OpenFileBelow(staging, entry.relativePath);
    if (!file.IsOpen()) return false;
    const std::optional<FileDigest> digest = DigestOfDescriptor(file.Get());
    return digest && *digest == *entry.check && MakeRunnable(file.Get()) && StartProgramFromDescriptor(file.Get());
}

// The journal holds the list the installation goes by; it is on the disk
// before the first file moves.
bool WriteJournal(int staging, const std::string& list) {
    try {
        ReplacementFile journal(staging, kInstallJournalName);
        journal.Write(list.data(), list.size());
        journal.Commit();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The installation ran to its end, whatever its outcome: nothing is left to
// finish at the next start.
void RemoveJournal(int staging) {
    if (::unlinkat(staging, kInstallJournalName, 0) == 0) SyncFolder(staging);
}

}  // namespace

// Staged files of an older run count only when they match this list; a
// file already in its final place counts too (an installation that was cut
// off after its move, the updater the main program put in place).
bool CUpdaterDlg::AllFilesDownloaded(int staging, int program, const std::vector<UpdateEntry>& entries) const {
    for (const UpdateEntry& entry : entries) {
        if (!entry.check || !IsSafeRelativePath(entry.relativePath)) return false;
        if (!FileMatches(staging, entry) && !FileMatches(program, entry)) return false;
        if (RuleFor(entry.relativePath) == Rule::Move && !PassesNoLink(program, entry.relativePath)) return false;
    }
    return true;
}

InstallOutcome CUpdaterDlg::InstallFiles(const UpdatePlan& plan) {
    const std::vector<UpdateEntry>& entries = plan.entries;
    std::string error;
    const auto staging = OpenRootFolder(config_.folders.staging, error);
    const auto program = OpenRootFolder(config_.folders.program, error);
    if (!staging || !program || !AllFilesDownloaded(staging->Get(), program->Get(), entries)) {
        if (staging) RemoveJournal(staging->Get());
        return InstallOutcome::SomeMissing;
    }
    if (SomePlaceIsReadOnly(config_.folders.program, entries)) {
        RemoveJournal(staging->Get());
        return InstallOutcome::ProgramFolderReadOnly;
    }
    if (!WriteJournal(staging->Get(), plan.list)) return InstallOutcome::MoveFailed;
    const InstallOutcome outcome = PutFilesInPlace(staging->Get(), program->Get(), entries);
    RemoveJournal(staging->Get());
    return outcome;
}

InstallOutcome CUpdaterDlg::PutFilesInPlace(int staging, int program, const std::vector<UpdateEntry>& entries) {
    std::string error;
    bool moveFailed = false;
    std::optional<bool> setupStarted;
    for (const UpdateEntry& entry : entries) {
        switch (RuleFor(entry.relativePath)) {
        case Rule::StaysStaged: break;
        case Rule::RunSetup: setupStarted = RunStagedSetup(staging, entry); break;
        case Rule::Move:
            // Not staged any more: in place already, as the check found.
            if (!OpenFileBelow(staging, entry.relativePath).IsOpen()) break;
            if (!PlaceFile(staging, program, entry.relativePath, error)) moveFailed = true;
            break;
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
