// CLogin_Dlg: what the frame does once per start before its page shows:
// the update check and the guest id.

#include <exception>
#include <filesystem>

#include "app/LexmoraApp.h"
#include "app/Login_Dlg.h"
#include "data/app/PathConfig.h"
#include "data/app/SystemInfo.h"
#include "data/common/ErrorReport.h"
#include "data/net/HttpRequest.h"
#include "data/startup/GuestId.h"
#include "data/startup/UpdateCheck.h"
#include "platform/MessageBox.h"

bool CLogin_Dlg::CheckUpdate() {
    try {
        CPathConfig& paths = CPathConfig::GetInstance();
        if (CheckForUpdate(paths.GetDataDir()) != UpdateList::Offered) return false;
        if (platform::ShowMessageBox("Quorvel有最新版本，是否更新？", "自动升级", platform::MB_OKCANCEL) !=
            platform::IDOK) {
            return false;
        }
        // A new updater left staged by an earlier update goes in place first,
        // so nothing is ever written into an updater that runs.
        InstallStagedUpdater(paths.GetDataDir() + "update/updater", paths.GetExeDir() + "updater");
        if (!RunUpdater()) ReportError("void CLogin_Dlg::CheckUpdate()", "the updater cannot be started");
        EndDialog(platform::IDCANCEL);
        return true;
    } catch (const std::exception& e) {
        ReportError("void CLogin_Dlg::CheckUpdate()", e.what());
    } catch (...) {
        ReportError("void CLogin_Dlg::CheckUpdate()", "CheckUpdate");
    }
    return false;
}

void CLogin_Dlg::InitGuestId() {
    CHttpRequest http;
    theApp.m_szGuestId = ::InitGuestId(CPathConfig::GetInstance().GetAppDataDir(), http);
    theApp.PublishIdentity();
}
