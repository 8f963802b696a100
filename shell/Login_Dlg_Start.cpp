// CLogin_Dlg: what the frame does once per start before its page shows:
// the update check and the guest id.

#include <chrono>
#include <exception>
#include <filesystem>

#include "data/app/GuestId.h"
#include "data/app/PathConfig.h"
#include "data/app/SystemInfo.h"
#include "data/app/UpdateCheck.h"
#include "data/common/ErrorReport.h"
#include "data/net/HttpRequest.h"
#include "platform/MessageBox.h"
#include "shell/LexmoraApp.h"
#include "shell/Login_Dlg.h"

namespace {

constexpr const char* kCheckFunc = "void CLogin_Dlg::CheckUpdate()";
constexpr const char* kUpdaterNotStarted = "自动更新程序无法启动，请稍后再试。";
// Long enough for a slow desktop to show the updater's window.
constexpr auto kUpdaterReadyWait = std::chrono::seconds(10);

}  // namespace

std::string CLogin_Dlg::ProgramFolder() const {
    return programFolder_.empty() ? CPathConfig::GetInstance().GetExeDir() : programFolder_;
}

// An installation cut off half-way is finished without a question: the
// pupil agreed to it, and the program folder is half old and half new.
bool CLogin_Dlg::UpdateIsWanted(const std::string& dataDir) {
    if (InstallationWasCutOff(dataDir)) return true;
    if (CheckForUpdate(dataDir) != UpdateList::Offered) return false;
    return platform::ShowMessageBox("Quorvel有最新版本，是否更新？", "自动升级", platform::MB_OKCANCEL) == platform::IDOK;
}

bool CLogin_Dlg::CheckUpdate() {
    try {
        const std::string dataDir = CPathConfig::GetInstance().GetDataDir();
        if (!UpdateIsWanted(dataDir)) return false;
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
        EndDialog(platform::IDCANCEL);
        return true;
    } catch (const std::exception& e) {
        ReportError(kCheckFunc, e.what());
    } catch (...) {
        ReportError(kCheckFunc, "CheckUpdate");
    }
    return false;
}

void CLogin_Dlg::InitGuestId() {
    CHttpRequest http;
    theApp.m_szGuestId = ::InitGuestId(CPathConfig::GetInstance().GetAppDataDir(), http);
    theApp.PublishIdentity();
}
