#include "app/LexmoraApp.h"

#include "app/LexmoraDlg.h"
#include "app/Login_Dlg.h"
#include "data/app/PathConfig.h"
#include "data/session/User.h"
#include "platform/MessageBox.h"

CLexmoraApp theApp;

namespace {

void EndSession() {
    // Joins the session's workers; a login cancelled as the frame closed
    // has moved its data back by now.
    CUser::DestroyInstance();
    theApp.m_pUser = nullptr;
}

}  // namespace

bool CLexmoraApp::InitInstance() {
    m_szExeDir = CPathConfig::GetInstance().GetDataDir();
    {
        // Gone before the main window opens: both answer to the title "Quorvel".
        CLogin_Dlg login;
        login.SetPageName("login.htm");
        if (login.DoModal() != platform::IDOK) {
            EndSession();
            return false;
        }
    }
    if (m_mainWindowRun) {
        m_mainWindowRun();
    } else {
        CLexmoraDlg main(MainWindowSession{m_info, m_szGuestId, m_pUser});
        main.DoModal();
    }
    EndSession();
    return false;
}

void CLexmoraApp::PublishIdentity() {
    std::lock_guard lock(m_identityMutex);
    m_identity = {m_info.id, m_info.user, m_szGuestId};
}

ErrorReportIdentity CLexmoraApp::ReportIdentity() const {
    std::lock_guard lock(m_identityMutex);
    return m_identity;
}

void CLexmoraApp::Reset() {
    m_szExeDir.clear();
    m_info = {};
    m_pUser = nullptr;
    m_szGuestId.clear();
    m_arguments.clear();
    m_mainWindowRun = nullptr;
    PublishIdentity();
}
