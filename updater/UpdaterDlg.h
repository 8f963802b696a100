#pragma once
// The update dialog's logic. Without any user action it reads the version of
// the main program beside it, fetches the signed update list, downloads every
// listed file with a progress display, checks each against the list and
// stages it, and installs the staged files; one button pauses the pass or
// starts the whole check again. It shows itself through an UpdaterView.
//
// Threads: the dialog lives on the UI thread, which runs every download
// start, every kit callback and every change of the view. A check starts a
// list-wait thread, which reads the list, and the list starts a download
// thread, which drives the downloads one by one and installs at the end;
// both reach the view only through the UI thread. Each check has a
// generation number: a thread, a request or a message of an older check
// finds a newer generation and ends without effect, so a restart can never
// read one list twice or run two passes at once.
//
// Ordering that the flow relies on:
//  - a pause sets the stop flag before the running download counts as
//    ended, and a paused pass neither starts another file nor installs;
//  - the current-file-done flag is set only after a good file is staged;
//  - the installation begins on the UI thread only while no pause came, the
//    button stays disabled while it runs, and a close waits for its end;
//  - the main program, which ended so that its files could be replaced,
//    starts again after a good installation without a setup program, and
//    the dialog closes; one that is still running is given a while to end
//    first, and one that goes on running (the updater was started by hand)
//    is left alone. Closed by the pupil in any other state (a failure, a
//    pause), the dialog starts it too, so no pupil is left without it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "platform/Worker.h"
#include "updater/DownloadManager.h"
#include "updater/DownloadMonitor.h"
#include "updater/UpdateList.h"
#include "updater/UpdaterConfig.h"
#include "updater/UpdaterView.h"

namespace updater {

// Sent to the main program's window before the downloads start on the
// original platform; our main program has no handler for it (MainProgramHook).
inline constexpr unsigned WM_UPDATER_NOTIFY_MAIN = 0x6F9;
// To the dialog from the download thread: wParam = the file's URL,
// lParam = a StartDownloadRequest. Answered once the download has started.
inline constexpr unsigned WM_START_DOWNLOAD = 0x6FE;
// To the dialog: starts the main program and closes. A good installation
// without a setup program does the same itself.
inline constexpr unsigned WM_RUN_MAIN_PROGRAM = 0x6FF;
inline constexpr unsigned WM_COMMAND = 0x111;
// wParam of a WM_CLOSE that the system asked for (a stop signal): the
// dialog closes as by its close box, but starts nothing.
inline constexpr int kCloseBySystem = 1;

// The button texts.
inline constexpr const char* kButtonUpdate = "更新";
inline constexpr const char* kButtonPause = "暂停";

// Status texts of the flow.
inline constexpr const char* kTextPaused = "停止更新";
inline constexpr const char* kTextUpToDate = "Quorvel%s为最新版本 ，无需更新";
inline constexpr const char* kTextListOpenFailed = "Update.txt文件打开失败，请检查是文件是否存在！";
inline constexpr const char* kTextListRefused = "更新列表校验失败，此次自动更新失败！";
inline constexpr const char* kTextNoVersion = "无法读取Quorvel主程序的版本，此次自动更新失败！";
inline constexpr const char* kTextResuming = "上次更新没有完成，正在继续安装...";
inline constexpr const char* kTextSomeMissing = "部分文件没有下载成功，此次自动更新失败！";
inline constexpr const char* kTextInstalled = "所有文件下载完毕，此次升级成功！";
inline constexpr const char* kTextMoveFailed = "部分文件安装失败，此次自动更新失败！";
inline constexpr const char* kTextSetupFailed = "安装程序启动失败，此次自动更新失败！";
// The program folder of a system installation takes no files from us.
inline constexpr const char* kTextProgramFolderReadOnly =
    "程序所在文件夹没有写入权限，请由管理员安装更新，此次自动更新失败！";

// How long the main program that asked for the update may take to end
// after a good installation, and how often the dialog looks.
inline constexpr std::int64_t kMainProgramEndWaitMs = 10000;
inline constexpr unsigned kMainProgramEndPollMs = 200;
inline constexpr unsigned kRestartTimer = 1;

// The relative path under which the list itself is downloaded and staged.
inline constexpr const char* kListName = "update.txt";
inline constexpr const char* kSetupPath = "setup/setup.exe";
inline constexpr const char* kUpdaterPath = "updater";
inline constexpr const char* kSkinsFolder = "Skins";

struct StartDownloadRequest {
    std::string relativePath;
    std::optional<FileDigest> check;  // what a listed file must match
    std::uint64_t generation = 0;
    bool isList = false;  // the list itself, which must carry a good signature
};

// A list to install: its signed bytes as read (kept as the journal of a
// running installation) and its entries.
struct UpdatePlan {
    std::string list;
    std::vector<UpdateEntry> entries;
};

// How the installation ended.
enum class InstallOutcome {
    Installed,              // every file in place (or left staged by its rule)
    SomeMissing,            // a staged file missing or not matching the list: nothing done
    MoveFailed,             // a file could not be put in place
    SetupStarted,           // the setup program runs; the dialog closes
    SetupFailed,            // the setup program did not start
    ProgramFolderReadOnly,  // a file's place may not be written: nothing done
};

// Called once per list read, before the first download, on the list-wait
// thread: where the original told the running main program of the update.
using MainProgramHook = std::function<void()>;

class CUpdaterDlg : public platform::MessageWindow, public DownloadManager {
public:
    CUpdaterDlg(UpdaterView& view, UpdaterConfig config, MainProgramHook mainProgramHook = {});
    ~CUpdaterDlg() override;

    // The dialog's start: resets the display and runs the first check.
    void OnInitDialog();
    // Runs the dialog until it closes: OnInitDialog, then a modal loop.
    std::int64_t DoModal();

    void OnButtonUpdate();
    // The close box (or WM_CLOSE): waits for a running installation, ends
    // the threads and the downloads, then ends the modal loop. Closed by the
    // pupil, the main program starts again unless one runs or a setup
    // program took over; closed for the system (a stop signal), nothing starts.
    enum class CloseBy { User, System };
    void OnClose(CloseBy by = CloseBy::User);
    bool IsClosed() const { return closed_; }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

    // For tests: whether a list-wait or download thread is still running.
    bool HasRunningThreads() const;
    // For tests: passes started and installations begun so far.
    int PassesStarted() const { return passesStarted_; }
    int InstallationsBegun() const { return installationsBegun_; }
    const std::string& MainProgramVersion() const { return mainVersion_; }

protected:
    void OnDownloadConnected(DownloadTask& task) override;
    void OnDownloadFinished(DownloadTask& task) override;

private:
    // --- the flow (UpdaterDlg_Check.cpp) ---
    void CheckForUpdate();
    void WaitListThread(std::uint64_t generation, const std::string& version);
    void ParseUpdateList(const std::string& path, std::uint64_t generation, const std::string& version);
    void StartDownloadThread(std::uint64_t generation, UpdatePlan plan);
    void DownloadThread(std::uint64_t generation, const UpdatePlan& plan);
    // An installation that was cut off: finished from the staged files. False
    // when there is none to finish (the check runs instead).
    bool ResumeCutOffInstallation();
    bool BeginInstallation(std::uint64_t generation);
    void EndInstallation(InstallOutcome outcome);
    // Starts the main program of the program folder and asks the dialog to close.
    void RunMainProgram();
    // After a good installation: the main program again, once the one that
    // may still be ending is gone.
    void RestartMainProgramWhenItEnds();
    void OnRestartTimer();
    void StopWaitingForMainProgram();

    // --- one download (UpdaterDlg_Download.cpp) ---
    void StartDownload(const std::string& url, const StartDownloadRequest& request);
    void OnDownloadProgress(int taskId);
    bool ProgressStep(DownloadTask& task);
    bool SaveReceivedData(DownloadTask& task);
    bool ShowDownloadResult(DownloadTask& task);
    bool PassesCheck(const std::string& file) const;
    bool StageFile();
    void EndDownloadAsFailed(const char* status);
    void DiscardTemporaryFile();
    void ResetProgress();

    // --- installation (UpdaterDlg_Install.cpp), on the download thread ---
    InstallOutcome InstallFiles(const UpdatePlan& plan);
    InstallOutcome PutFilesInPlace(int staging, int program, const std::vector<UpdateEntry>& entries);
    bool AllFilesDownloaded(int staging, int program, const std::vector<UpdateEntry>& entries) const;

    // --- helpers (UpdaterDlg.cpp) ---
    void SetButton(const std::string& text);
    void SetStatus(const std::string& text);
    void SetTitle(const std::string& text);
    // Runs fn on the UI thread while the generation is current; false when it did not run.
    bool OnUi(std::uint64_t generation, const std::function<void()>& fn);
    // Blocks the calling worker until the current file is done (true) or a
    // newer check began (false).
    bool WaitForCurrentFile(std::uint64_t generation);
    void SetCurrentFileDone(bool done);
    bool IsCurrent(std::uint64_t generation) const { return generation_ == generation; }
    bool StartWorker(const char* name, std::function<void()> body);
    // Begins a new generation (a new check, or the close) and wakes the waiting threads.
    std::uint64_t NewGeneration();
    void JoinEndedWorkers();
    void FinishClose();

    UpdaterView& view_;
    const UpdaterConfig config_;
    MainProgramHook mainProgramHook_;

    // Shared with the worker threads.
    std::atomic<std::uint64_t> generation_{0};
    // The check whose list was downloaded, checked and staged: a flag of its
    // own per check, so an older check can never clear a newer one's.
    std::atomic<std::uint64_t> listDownloadedGeneration_{0};
    std::atomic<int> currentFileDone_{1};
    std::atomic<int> stop_{1};
    std::mutex flagMutex_;
    std::condition_variable flagChanged_;
    std::atomic<int> passesStarted_{0};
    std::atomic<int> installationsBegun_{0};

    // UI thread only.
    std::string mainVersion_;
    std::string buttonText_;
    std::string tempFilePath_;
    std::string currentFileName_;
    std::optional<FileDigest> currentCheck_;
    bool currentIsList_ = false;
    std::uint64_t currentGeneration_ = 0;
    std::unique_ptr<CDownloadMonitor> monitor_;
    int currentTaskId_ = 0;
    bool installing_ = false;
    bool closeRequested_ = false;
    bool closeAfterInstallation_ = false;
    bool closeStartsMainProgram_ = false;
    bool mainProgramStarted_ = false;
    std::optional<std::int64_t> restartDeadlineMs_;  // while waiting for the main program to end
    std::atomic<bool> closed_{false};
    platform::ModalRun modal_;
    std::vector<std::unique_ptr<platform::Worker>> workers_;
};

}  // namespace updater
