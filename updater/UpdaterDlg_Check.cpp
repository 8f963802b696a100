// The check and the pass: the list is fetched and read, then every listed
// file is downloaded in turn, then the staged files are installed.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "data/app/UpdateJournal.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "updater/DownloadTexts.h"
#include "updater/MainProgram.h"
#include "updater/UpdaterDlg.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

std::string UpToDateText(const std::string& version) {
    const std::string_view pattern = kTextUpToDate;
    const std::size_t mark = pattern.find("%s");
    return std::string(pattern.substr(0, mark)) + version + std::string(pattern.substr(mark + 2));
}

}  // namespace

void CUpdaterDlg::CheckForUpdate() {
    // Whatever the previous check still does ends with it.
    const std::uint64_t generation = NewGeneration();
    // Every download starts afresh: what is left there was cut off.
    std::error_code ignored;
    fs::remove_all(config_.folders.download, ignored);
    SetTitle(kDialogTitle);
    SetButton(kButtonPause);
    view_.EnableControl(kIdUpdateButton, true);
    mainVersion_ = GetMainProgramVersion(config_.folders.program);
    if (mainVersion_.empty()) {
        // Nothing runs: the button starts the check again.
        SetStatus(kTextNoVersion);
        SetButton(kButtonUpdate);
        return;
    }
    StartDownload(config_.ListUrl(mainVersion_), {kListName, std::nullopt, generation, true});
    StartWorker("update list wait",
                [this, generation, version = mainVersion_] { WaitListThread(generation, version); });
}

void CUpdaterDlg::WaitListThread(std::uint64_t generation, const std::string& version) {
    if (!WaitForCurrentFile(generation)) return;
    // Failed: the status shows why, and the button starts again.
    if (listDownloadedGeneration_ != generation) {
        OnUi(generation, [this] { SetButton(kButtonUpdate); });
        return;
    }
    if (config_.beforeListRead) config_.beforeListRead();
    ParseUpdateList((config_.folders.staging / kListName).string(), generation, version);
}

void CUpdaterDlg::ParseUpdateList(const std::string& path, std::uint64_t generation, const std::string& version) {
    const std::optional<std::string> bytes = ReadListFile(path);
    if (!bytes) {
        if (IsCurrent(generation)) platform::ShowMessageBox(kTextListOpenFailed, kDialogTitle);
        OnUi(generation, [this] { SetButton(kButtonUpdate); });
        return;
    }
    // Read again from the staging folder, so it is checked again.
    const VerifiedList list = VerifyUpdateList(*bytes, config_.publicKey, version);
    if (list.verdict != ListVerdict::Valid && list.verdict != ListVerdict::Empty) {
        OnUi(generation, [this] {
            SetStatus(kTextListRefused);
            SetButton(kButtonUpdate);
        });
        return;
    }
    UpdatePlan plan{*bytes, ParseUpdateListText(list.body)};
    if (!IsCurrent(generation)) return;
    if (mainProgramHook_) mainProgramHook_();
    OnUi(generation, [&] {
        SetStatus(kTextDownloading);
        if (plan.entries.empty()) {
            SetStatus(UpToDateText(mainVersion_));
            SetButton(kButtonUpdate);
            return;
        }
        StartDownloadThread(generation, std::move(plan));
    });
}

// On the UI thread, so that the thread is owned (and joined) by the dialog.
void CUpdaterDlg::StartDownloadThread(std::uint64_t generation, UpdatePlan plan) {
    StartWorker("update download", [this, generation, plan = std::move(plan)] { DownloadThread(generation, plan); });
}

void CUpdaterDlg::DownloadThread(std::uint64_t generation, const UpdatePlan& plan) {
    const std::vector<UpdateEntry>& entries = plan.entries;
    if (!OnUi(generation, [this] {
            stop_ = 0;
            ++passesStarted_;
        })) {
        return;
    }
    for (const UpdateEntry& entry : entries) {
        StartDownloadRequest request{entry.relativePath, entry.check, generation};
        platform::SendMessage(Handle(), WM_START_DOWNLOAD, config_.FileUrl(entry.relativePath),
                              platform::Param::Of(std::move(request)));
        if (!WaitForCurrentFile(generation)) return;
        if (stop_ == 1) break;
    }
    if (!BeginInstallation(generation)) {
        OnUi(generation, [this] { SetTitle(kTextPaused); });
        return;
    }
    const InstallOutcome outcome = InstallFiles(plan);
    platform::Invoke([this, outcome] { EndInstallation(outcome); });
}

// The list the cut-off installation went by is its journal; the network is
// not needed. It must still be signed for this product, and the main
// program may be the new one already.
bool CUpdaterDlg::ResumeCutOffInstallation() {
    const fs::path journal = config_.folders.staging / kInstallJournalName;
    std::error_code error;
    if (!fs::exists(journal, error)) return false;
    const std::optional<std::string> bytes = ReadListFile(journal.string());
    mainVersion_ = GetMainProgramVersion(config_.folders.program);
    const VerifiedList list = bytes ? VerifyUpdateList(*bytes, config_.publicKey, mainVersion_, VersionRule::NotOlder)
                                    : VerifiedList{};
    if (list.verdict != ListVerdict::Valid) {
        fs::remove(journal, error);
        return false;
    }
    NewGeneration();
    stop_ = 0;
    installing_ = true;
    ++installationsBegun_;
    SetStatus(kTextResuming);
    SetButton(kButtonUpdate);
    view_.EnableControl(kIdUpdateButton, false);
    UpdatePlan plan{*bytes, ParseUpdateListText(list.body)};
    const bool started = StartWorker("update resume", [this, plan = std::move(plan)] {
        const InstallOutcome outcome = InstallFiles(plan);
        platform::Invoke([this, outcome] { EndInstallation(outcome); });
    });
    if (!started) EndInstallation(InstallOutcome::SomeMissing);
    return true;
}

// The last word on whether this pass installs, given on the UI thread where
// a pause is decided: no pause came, and none can come until it has ended.
bool CUpdaterDlg::BeginInstallation(std::uint64_t generation) {
    bool begun = false;
    OnUi(generation, [&] {
        if (stop_ != 0) return;
        installing_ = true;
        ++installationsBegun_;
        SetButton(kButtonUpdate);
        view_.EnableControl(kIdUpdateButton, false);
        begun = true;
    });
    return begun;
}

void CUpdaterDlg::EndInstallation(InstallOutcome outcome) {
    installing_ = false;
    switch (outcome) {
    case InstallOutcome::Installed: SetStatus(kTextInstalled); break;
    case InstallOutcome::SomeMissing: SetStatus(kTextSomeMissing); break;
    case InstallOutcome::MoveFailed: SetStatus(kTextMoveFailed); break;
    case InstallOutcome::SetupFailed: SetStatus(kTextSetupFailed); break;
    case InstallOutcome::ProgramFolderReadOnly: SetStatus(kTextProgramFolderReadOnly); break;
    case InstallOutcome::SetupStarted:
        SetStatus(kTextInstalled);
        closeAfterInstallation_ = true;
        break;
    }
    view_.EnableControl(kIdUpdateButton, true);
    if (outcome == InstallOutcome::Installed && !closeRequested_) RestartMainProgramWhenItEnds();
    if (closeAfterInstallation_ || closeRequested_) FinishClose();
}

// The user agreed to the update in the main program, which ended for it:
// it comes back with its new files. It may still be on its way out.
void CUpdaterDlg::RestartMainProgramWhenItEnds() {
    if (!FindMainProgramProcess(config_.folders.program, config_.processFolder)) {
        RunMainProgram();
        return;
    }
    restartDeadlineMs_ = platform::CurrentClock().MonotonicMs() + kMainProgramEndWaitMs;
    platform::SetTimer(Handle(), kRestartTimer, kMainProgramEndPollMs);
}

void CUpdaterDlg::OnRestartTimer() {
    if (!restartDeadlineMs_) return;
    if (!FindMainProgramProcess(config_.folders.program, config_.processFolder)) {
        StopWaitingForMainProgram();
        RunMainProgram();
    } else if (platform::CurrentClock().MonotonicMs() >= *restartDeadlineMs_) {
        // Still running after all: the updater was started by hand beside it.
        StopWaitingForMainProgram();
    }
}

void CUpdaterDlg::StopWaitingForMainProgram() {
    if (!restartDeadlineMs_) return;
    restartDeadlineMs_.reset();
    platform::KillTimer(Handle(), kRestartTimer);
}

}  // namespace updater
