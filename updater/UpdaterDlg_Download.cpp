// One download: the temporary file, the task of the kit, the progress
// display every tick, the result in words, the check against the list and
// the staging of a good file. All on the UI thread.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "data/common/FileDescriptor.h"
#include "data/common/Settings.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "updater/DownloadTexts.h"
#include "updater/DownloadTransfer.h"
#include "updater/FileReplace.h"
#include "updater/UpdaterDlg.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

// "updater/a.dll" gives "a.dll", a path without a slash comes back whole, and one ending in a
// slash gives an empty name.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the file empty (replacing an old one) with its folders.
bool CreateEmptyFile(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return false;
    // AppendToFile adds to whatever is here, so bytes left by an earlier attempt must go first.
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

// Without O_CREAT a file that vanished during the download is an error, not a new file that starts
// in the middle. Close stands first in the result so that it runs after a failed write too, and
// its own failure counts.
bool AppendToFile(const std::string& path, const std::vector<char>& bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
    if (!file.IsOpen()) return false;
    const bool written = WriteAll(file.Get(), bytes.data(), bytes.size());
    return file.Close() && written;
}

// An error reads as 0, so a missing file is judged like an empty one.
std::uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

DownloadTaskParam TaskParam(const std::string& url, const StartDownloadRequest& request) {
    DownloadTaskParam param;
    param.url = url;
    param.extraHeaders = {"Referer: " + Settings::ProductSiteUrl() + "/", "Accept: */*"};
    // No more than the list says, nor than any list can be.
    param.maxBytes = request.check ? request.check->size : kMaxUpdateListBytes;
    return param;
}

}  // namespace

void CUpdaterDlg::ResetProgress() {
    view_.SetProgressRange(0, 100);
    view_.SetProgressPos(0);
    for (const int id : {kIdStatus, kIdPercent, kIdFile, kIdTime, kIdSize, kIdReceived, kIdSpeed}) {
        view_.SetControlText(id, "");
    }
}

void CUpdaterDlg::StartDownload(const std::string& url, const StartDownloadRequest& request) {
    if (!IsCurrent(request.generation) || closed_) return;
    if (!request.isList && stop_ == 1) {
        // A pause came between two files: the pass starts nothing more.
        SetCurrentFileDone(true);
        return;
    }
    ResetProgress();
    SetCurrentFileDone(false);
    currentFileName_ = request.relativePath;
    currentCheck_ = request.check;
    currentIsList_ = request.isList;
    currentGeneration_ = request.generation;
    tempFilePath_.clear();
    const auto temporary = PathBelow(config_.folders.download, request.relativePath);
    if (!temporary) {
        EndDownloadAsFailed(kTextPathRefused);
        return;
    }
    if (!request.isList && !request.check) {
        // Nothing to hold it against: it is never asked for.
        EndDownloadAsFailed(kTextFileRefused);
        return;
    }
    tempFilePath_ = temporary->string();
    if (!CreateEmptyFile(*temporary)) {
        EndDownloadAsFailed(kTextFileFailed);
        return;
    }
    SetStatus(kTextDownloading);
    view_.SetControlText(kIdPercent, "0%");
    view_.SetControlText(kIdFile, FileNameOf(tempFilePath_));
    view_.SetControlText(kIdTime, "0秒");
    view_.SetControlText(kIdSpeed, "0kb/秒");
    view_.SetControlText(kIdReceived, "0kb");
    view_.SetControlText(kIdSize, "0kb");
    if (!IsValidDownloadUrl(url)) {
        platform::ShowMessageBox(kTextUrlInvalid, kDialogTitle);
        EndDownloadAsFailed(kTextFileFailed);
        return;
    }
    const int id = AddTask(TaskParam(url, request));
    if (id == 0) {
        EndDownloadAsFailed(kTextFileFailed);
        return;
    }
    currentTaskId_ = id;
    monitor_ = std::make_unique<CDownloadMonitor>(Handle(), id);
}

void CUpdaterDlg::EndDownloadAsFailed(const char* status) {
    if (status) SetStatus(status);
    if (currentTaskId_ != 0) DeleteTask(currentTaskId_);
    currentTaskId_ = 0;
    monitor_.reset();
    DiscardTemporaryFile();
    SetCurrentFileDone(true);
}

// What a download leaves that was not staged goes at once: a failed or
// paused run leaves nothing to grow in the download folder.
void CUpdaterDlg::DiscardTemporaryFile() {
    if (tempFilePath_.empty()) return;
    std::error_code ignored;
    fs::remove(tempFilePath_, ignored);
    tempFilePath_.clear();
}

void CUpdaterDlg::OnDownloadProgress(int taskId) {
    // A tick that an earlier monitor posted before it was replaced says
    // nothing about the current download.
    if (!monitor_ || monitor_->TaskId() != taskId) return;
    // The shared pointer keeps the task alive through ProgressStep, which may delete it from the
    // manager when a write fails.
    const std::shared_ptr<DownloadTask> task = FindTask(taskId);
    if (!task) {
        monitor_.reset();
        return;
    }
    ProgressStep(*task);
}

// Serves both the ticks and the final callback. False means the download has already been ended as
// failed, so the caller must touch nothing more.
bool CUpdaterDlg::ProgressStep(DownloadTask& task) {
    if (!SaveReceivedData(task)) {
        EndDownloadAsFailed(kTextFileFailed);
        return false;
    }
    if (monitor_) {
        view_.SetControlText(kIdTime,
                             SecondsText(ShownSeconds(monitor_->StartMs(), platform::CurrentClock().MonotonicMs())));
    }
    const std::uint64_t received = task.ReceivedBytes();
    // A length of 0 gives nothing to divide by: the percentage stays at its start value until the
    // download finishes.
    if (task.ContentLength() != 0) {
        const int percent = PercentOf(received, task.ContentLength());
        view_.SetControlText(kIdPercent, PercentText(percent));
        view_.SetProgressPos(percent);
    }
    view_.SetControlText(kIdReceived, ReceivedText(received));
    view_.SetControlText(kIdSpeed, SpeedText(task.SpeedBytesPerSecond()));
    return true;
}

bool CUpdaterDlg::SaveReceivedData(DownloadTask& task) {
    const std::vector<char> bytes = task.TakeReceivedData();
    // A tick without new bytes is no failure.
    if (bytes.empty()) return true;
    return AppendToFile(tempFilePath_, bytes);
}

void CUpdaterDlg::OnDownloadConnected(DownloadTask& task) {
    if (task.Id() != currentTaskId_) return;
    // Only status 0 counts as no connection. An error answer such as 404 passes here and is judged
    // at the end by JudgeDownload.
    if (task.Status() == 0) {
        EndDownloadAsFailed(kTextConnectFailed);
        return;
    }
    SetStatus(kTextDownloading);
    view_.SetControlText(kIdSize, PromisedSizeText(task.ContentLength()));
    view_.SetControlText(kIdFile, FileNameOf(tempFilePath_));
}

void CUpdaterDlg::OnDownloadFinished(DownloadTask& task) {
    if (task.Id() != currentTaskId_) return;
    if (!ProgressStep(task)) return;
    const bool success = ShowDownloadResult(task);
    view_.SetProgressPos(100);
    view_.SetControlText(kIdPercent, "100%");
    currentTaskId_ = 0;
    monitor_.reset();
    if (success) {
        if (!PassesCheck(tempFilePath_)) {
            SetStatus(kTextFileRefused);
        } else if (!StageFile()) {
            SetStatus(kTextFileFailed);
        } else if (currentIsList_) {
            listDownloadedGeneration_ = currentGeneration_;
        }
    }
    DiscardTemporaryFile();
    // Only now: the download thread may go on to install once this is set.
    SetCurrentFileDone(true);
}

bool CUpdaterDlg::ShowDownloadResult(DownloadTask& task) {
    const std::uint64_t size = FileSize(tempFilePath_);
    view_.SetControlText(kIdSize, FileSizeText(size));
    const DownloadJudgement judgement = JudgeDownload(
        {task.Status(), task.ContentLength(), size, task.ReadWithoutError(), task.StartPosition()});
    SetStatus(judgement.text);
    return judgement.success;
}

// A listed file must match its digest and size in the list; the list must
// be signed for this product and a version newer than the main program's
// (or be empty).
bool CUpdaterDlg::PassesCheck(const std::string& file) const {
    if (currentIsList_) {
        const std::optional<std::string> bytes = ReadListFile(file);
        if (!bytes) return false;
        const ListVerdict verdict = VerifyUpdateList(*bytes, config_.publicKey, mainVersion_).verdict;
        return verdict == ListVerdict::Valid || verdict == ListVerdict::Empty;
    }
    if (!currentCheck_) return false;
    const std::optional<FileDigest> digest = DigestOfFile(file);
    return digest && *digest == *currentCheck_;
}

bool CUpdaterDlg::StageFile() {
    std::string error;
    const auto download = OpenRootFolder(config_.folders.download, error);
    const auto staging = OpenRootFolder(config_.folders.staging, error);
    return download && staging && PlaceFile(download->Get(), staging->Get(), currentFileName_, error);
}

}  // namespace updater
