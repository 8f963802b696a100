// CLogin_Dlg: what the frame does once per start beside its page: the update
// check and its question, and the guest id. The network is asked on workers
// whose answers come back as the frame's own messages.

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>

#include "app/LexmoraApp.h"
#include "app/Login_Dlg.h"
#include "data/app/PathConfig.h"
#include "data/app/SystemInfo.h"
#include "data/common/ErrorReport.h"
#include "data/net/HttpRequest.h"
#include "data/startup/GuestId.h"
#include "data/startup/UpdateCheck.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kCheckFunc = "void CLogin_Dlg::CheckUpdate()";
constexpr const char* kUpdaterNotStarted = "自动更新程序无法启动，请稍后再试。";
// Long enough for a slow desktop to show the updater's window.
constexpr auto kUpdaterReadyWait = std::chrono::seconds(10);

}  // namespace

std::string CLogin_Dlg::ProgramFolder() const {
    return programFolder_.empty() ? CPathConfig::GetInstance().GetExeDir() : programFolder_;
}

// An installation cut off half-way is finished without a question and
// without the network: the pupil agreed to it, and the program folder is
// half old and half new.
void CLogin_Dlg::StartUpdateCheck() {
    try {
        const std::string dataDir = CPathConfig::GetInstance().GetDataDir();
        if (InstallationWasCutOff(dataDir)) {
            StartUpdater();
            return;
        }
        updateStep_ = UpdateStep::Checking;
        loginPage_.HoldAutoLogin(true);
        platform::SetTimer(Handle(), kAutoLoginWaitTimer, kAutoLoginWaitMs);
        const platform::HWND frame = Handle();
        updateWorker_.Start(
            [frame, dataDir, stop = &stopWork_] {
                const UpdateList list = CheckForUpdate(dataDir, stop);
                if (!stop->load()) platform::PostMessage(frame, kUpdateCheckedMessage, static_cast<int>(list));
            },
            platform::ThreadPriority::Normal);
    } catch (const std::exception& e) {
        ReportError(kCheckFunc, e.what());
        FinishUpdateCheck();
    }
}

void CLogin_Dlg::OnUpdateChecked(UpdateList list) {
    if (ending_ || updateStep_ != UpdateStep::Checking) return;
    if (list != UpdateList::Offered) {
        FinishUpdateCheck();
        return;
    }
    updateStep_ = UpdateStep::Waiting;
    AskWhenFree();
}

// The question comes only from the frame's own loop: inside another loop
// the pupil is in the middle of something (a box, the registration frame, a
// script call of the page) that an agreement would cut off. A login that has
// begun wins: the pupil is not asked over it, and the next start asks again.
void CLogin_Dlg::AskWhenFree() {
    if (ending_ || updateStep_ != UpdateStep::Waiting) return;
    if (loginPage_.IsLoginBusy()) {
        FinishUpdateCheck();
        return;
    }
    if (platform::UiLoop::Current().Depth() != ownDepth_ + 1) {
        platform::SetTimer(Handle(), kOfferRetryTimer, kOfferRetryMs);
        return;
    }
    platform::KillTimer(Handle(), kOfferRetryTimer);
    updateStep_ = UpdateStep::Asking;
    bool agreed = false;
    try {
        agreed = platform::ShowMessageBox("Quorvel有最新版本，是否更新？", "自动升级", platform::MB_OKCANCEL) ==
                 platform::IDOK;
    } catch (const std::exception& e) {
        ReportError(kCheckFunc, e.what());
    }
    if (ending_) return;  // closed while the question was up
    if (agreed && !loginPage_.IsLoginBusy() && StartUpdater()) return;
    FinishUpdateCheck();
}

void CLogin_Dlg::FinishUpdateCheck() {
    updateStep_ = UpdateStep::Done;
    platform::KillTimer(Handle(), kAutoLoginWaitTimer);
    platform::KillTimer(Handle(), kOfferRetryTimer);
    if (!ending_) loginPage_.HoldAutoLogin(false);
}

void CLogin_Dlg::OnTimer(unsigned id) {
    if (id == kOfferRetryTimer) {
        AskWhenFree();
        return;
    }
    // The check has not answered in time: the automatic login goes on
    // (unless the question is up), and an offer that comes later finds it begun.
    platform::KillTimer(Handle(), kAutoLoginWaitTimer);
    if (!ending_ && updateStep_ != UpdateStep::Asking) loginPage_.HoldAutoLogin(false);
}

bool CLogin_Dlg::StartUpdater() {
    return Guarded(kCheckFunc, "CheckUpdate", [&] {
        const std::string dataDir = CPathConfig::GetInstance().GetDataDir();
        // A new updater left staged by an earlier update goes in place first,
        // so nothing is ever written into an updater that runs.
        const std::string updater = ProgramFolder() + "updater";
        InstallStagedUpdater(dataDir + "update/updater", updater);
        // The program ends only once the updater's window is there.
        if (RunUpdater(updater, kUpdaterReadyWait) == UpdaterStart::Failed) {
            ReportError(kCheckFunc, "the updater cannot be started");
            platform::ShowMessageBox(kUpdaterNotStarted, "自动升级", platform::MB_OK | platform::MB_ICONWARNING);
            return false;
        }
        EndFrame(platform::IDCANCEL);
        return true;
    });
}

// A usable userid.ini (every start but the first) is read at once; only
// without one is the service asked, on a worker. A guest who enters before
// that answer enters with an empty guest id, as with no service at all.
void CLogin_Dlg::StartGuestId() {
    const std::string appData = CPathConfig::GetInstance().GetAppDataDir();
    theApp.m_szGuestId.clear();
    if (std::optional<std::string> id = ReadGuestIdFile(appData + kGuestIdFileName)) {
        OnGuestId(*id);
        return;
    }
    theApp.PublishIdentity();
    const platform::HWND frame = Handle();
    guestIdWorker_.Start(
        [frame, appData, stop = &stopWork_] {
            CHttpRequest http;
            http.SetCancelFlag(stop);
            const std::string id = ::InitGuestId(appData, http);
            if (!stop->load()) platform::PostMessage(frame, kGuestIdMessage, id);
        },
        platform::ThreadPriority::Normal);
}

void CLogin_Dlg::OnGuestId(const std::string& id) {
    if (ending_) return;
    guestIdDone_ = true;
    theApp.m_szGuestId = id;
    theApp.PublishIdentity();
}

// Whatever the workers still do is cut short and its answers dropped: no
// question over the main window, no guest id into a session that has begun.
void CLogin_Dlg::StopStartUpWork() {
    ending_ = true;
    stopWork_ = true;
    updateStep_ = UpdateStep::Done;
    platform::KillTimer(Handle(), kAutoLoginWaitTimer);
    platform::KillTimer(Handle(), kOfferRetryTimer);
}
