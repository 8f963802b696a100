#include "updater/UpdaterDlg.h"

#include <chrono>

#include "platform/MessageBox.h"
#include "updater/MainProgram.h"

namespace updater {

namespace {

// The worker threads look at the flags at least this often.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

}  // namespace

CUpdaterDlg::CUpdaterDlg(UpdaterView& view, UpdaterConfig config, MainProgramHook mainProgramHook)
    : platform::MessageWindow(kDialogTitle),
      view_(view),
      config_(std::move(config)),
      mainProgramHook_(std::move(mainProgramHook)) {}

CUpdaterDlg::~CUpdaterDlg() {
    // Cut off every thread; they may wait for the UI thread, which goes on
    // serving them until they have ended.
    NewGeneration();
    DeleteAllTasks();
    monitor_.reset();
    if (auto loop = platform::UiLoop::Active(); loop && loop->IsUiThread()) {
        loop->RunUntil([this] { return !HasRunningThreads(); });
    }
    workers_.clear();
}

void CUpdaterDlg::OnInitDialog() {
    ResetProgress();
    SetTitle(kDialogTitle);
    if (!ResumeCutOffInstallation()) CheckForUpdate();
}

std::int64_t CUpdaterDlg::DoModal() {
    OnInitDialog();
    return modal_.Run();
}

platform::LRESULT CUpdaterDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (wParam.Int() == kIdUpdateButton) OnButtonUpdate();
        return 0;
    case platform::WM_CLOSE: OnClose(wParam.Int() == kCloseBySystem ? CloseBy::System : CloseBy::User); return 0;
    case WM_START_DOWNLOAD:
        if (const auto* request = lParam.As<StartDownloadRequest>()) StartDownload(wParam.Text(), *request);
        return 0;
    case WM_RUN_MAIN_PROGRAM: RunMainProgram(); return 0;
    case WM_DOWNLOAD_PROGRESS: OnDownloadProgress(static_cast<int>(wParam.Int())); return 0;
    case platform::WM_TIMER:
        if (wParam.Int() == kRestartTimer) OnRestartTimer();
        return 0;
    default: return 0;
    }
}

void CUpdaterDlg::OnButtonUpdate() {
    if (installing_ || closed_) return;
    // A new check instead of the main program's start.
    StopWaitingForMainProgram();
    const bool pause = stop_ == 0 && buttonText_ == kButtonPause;
    // The stop flag first: the download thread must find it set as soon as
    // the running download counts as ended.
    if (pause) stop_ = 1;
    const bool wasRunning = currentFileDone_ == 0;
    DeleteAllTasks();
    monitor_.reset();
    if (wasRunning) {
        DiscardTemporaryFile();
        SetCurrentFileDone(true);
    }
    if (pause) {
        SetStatus(kTextPaused);
        SetButton(kButtonUpdate);
        return;
    }
    CheckForUpdate();
}

void CUpdaterDlg::OnClose(CloseBy by) {
    if (closed_) return;
    // The pupil ended the main program for the update: closed after a
    // failure, a pause or anything else, it comes back as it was.
    if (by == CloseBy::User) closeStartsMainProgram_ = true;
    if (installing_) {
        // No move may be cut off: the close comes when the installation ends.
        closeRequested_ = true;
        return;
    }
    FinishClose();
}

// Whether or not the program started, as a setup program's start does.
void CUpdaterDlg::RunMainProgram() {
    mainProgramStarted_ = true;
    StartProgram(config_.folders.program / kMainProgramName);
    platform::PostMessage(Handle(), platform::WM_CLOSE);
}

void CUpdaterDlg::FinishClose() {
    closed_ = true;
    StopWaitingForMainProgram();
    // A setup program that runs takes over; a main program that runs (still
    // ending, or the updater was started beside it) is not started twice.
    if (closeStartsMainProgram_ && !mainProgramStarted_ && !closeAfterInstallation_ &&
        !FindMainProgramProcess(config_.folders.program, config_.processFolder)) {
        mainProgramStarted_ = true;
        StartProgram(config_.folders.program / kMainProgramName);
    }
    NewGeneration();
    DeleteAllTasks();
    monitor_.reset();
    if (currentFileDone_ == 0) DiscardTemporaryFile();
    modal_.End(platform::IDCANCEL);
}

bool CUpdaterDlg::HasRunningThreads() const {
    for (const auto& worker : workers_) {
        if (worker->IsRunning()) return true;
    }
    return false;
}

void CUpdaterDlg::SetButton(const std::string& text) {
    buttonText_ = text;
    view_.SetControlText(kIdUpdateButton, text);
}

void CUpdaterDlg::SetStatus(const std::string& text) {
    view_.SetControlText(kIdStatus, text);
}

void CUpdaterDlg::SetTitle(const std::string& text) {
    SetWindowText(text);
    view_.SetTitle(text);
}

bool CUpdaterDlg::OnUi(std::uint64_t generation, const std::function<void()>& fn) {
    bool ran = false;
    platform::Invoke([&] {
        if (!IsCurrent(generation) || closed_) return;
        fn();
        ran = true;
    });
    return ran;
}

bool CUpdaterDlg::WaitForCurrentFile(std::uint64_t generation) {
    std::unique_lock lock(flagMutex_);
    for (;;) {
        if (!IsCurrent(generation)) return false;
        if (currentFileDone_ == 1) return true;
        flagChanged_.wait_for(lock, kPollInterval);
    }
}

void CUpdaterDlg::SetCurrentFileDone(bool done) {
    {
        std::lock_guard lock(flagMutex_);
        currentFileDone_ = done ? 1 : 0;
    }
    flagChanged_.notify_all();
}

std::uint64_t CUpdaterDlg::NewGeneration() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(flagMutex_);
        generation = ++generation_;
    }
    flagChanged_.notify_all();
    return generation;
}

bool CUpdaterDlg::StartWorker(const char* name, std::function<void()> body) {
    JoinEndedWorkers();
    auto worker = std::make_unique<platform::Worker>(name);
    try {
        worker->Start(std::move(body), platform::ThreadPriority::Normal);
    } catch (const std::exception&) {
        return false;  // no thread to be had: the check stays where it is, the button starts it again
    }
    workers_.push_back(std::move(worker));
    return true;
}

void CUpdaterDlg::JoinEndedWorkers() {
    std::erase_if(workers_, [](const auto& worker) { return !worker->IsRunning(); });
}

}  // namespace updater
