// CLoginDlg: set-up, the page's vocabulary, the login work's messages and
// the other clicks.

#include "app/LoginDlg.h"

#include <exception>
#include <filesystem>

#include "app/KeptFilesMessage.h"
#include "app/LexmoraApp.h"
#include "app/RegisterDlg.h"
#include "data/app/BrowserLaunch.h"
#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

CLoginDlg::CLoginDlg()
    : CDHtmlDialog(0, "Quorvel"),
      accounts_(std::make_unique<AccountStore>(CPathConfig::GetInstance().GetAppDataDir() + "account.key")) {
    RegisterPageVocabulary();
}

CLoginDlg::~CLoginDlg() {
    DestroyWindow();
}

// "t_auto" is the box itself: a click ticks it and does nothing more.
void CLoginDlg::RegisterPageVocabulary() {
    AddClickHandler("LOGIN", &CLoginDlg::OnLogin);
    AddClickHandler("EXPERIENCE", &CLoginDlg::OnExperience);
    AddClickHandler("REGISTER", &CLoginDlg::OnRegister);
    AddClickHandler("FORGETPWD", &CLoginDlg::OnForgetPassword);
    AddClickHandler("LOADING_CANCEL", &CLoginDlg::OnLoadingCancel);
    // Ending the page alone would leave an empty frame: these close the frame.
    AddClickHandler("ButtonOK", &CLoginDlg::CloseFrame);
    AddClickHandler("ButtonCancel", &CLoginDlg::CloseFrame);
    AddClickHandler("CLOSE", &CLoginDlg::CloseFrame);
    AddExternalMethod("delaccount", &CLoginDlg::delaccount);
    AddExternalMethod("setuserinfo", &CLoginDlg::setuserinfo);
}

bool CLoginDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    Guarded("BOOL CLoginDlg::OnInitDialog()", "OnInitDialog()", [&] {
        autoLoginAllowed_ = !theApp.IsRestartWithoutAutoLogin();
        firstNavigation_ = true;
        SetWindowText("Quorvel");
        theApp.m_szExeDir = CPathConfig::GetInstance().GetDataDir();
        theApp.m_pUser = CUser::GetInstance();
        NavigateLocal(pageName_);
        std::error_code error;
        std::filesystem::create_directories(theApp.m_szExeDir + "db", error);
        std::filesystem::create_directories(theApp.m_szExeDir + "User", error);
        OpenAccounts();
        MoveWindow(0, 0, kWidth, kHeight);
    });
    return true;
}

// Without the saved accounts the page still signs in online and as a guest.
void CLoginDlg::OpenAccounts() {
    try {
        accounts_->Open(theApp.m_szExeDir + "db/AccountInfo.db");
    } catch (const std::exception& e) {
        ReportError("BOOL CLoginDlg::OnInitDialog()", std::string("AccountInfo.db: ") + e.what());
        platform::ShowMessageBox("保存的账号无法读取，这次只能联网登录或以游客身份体验。", "登录",
                                 platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    if (const auto& kept = accounts_->KeptAside()) {
        platform::ShowMessageBox(app::KeptFilesMessage({*kept}, false), app::kKeptFilesCaption,
                                 platform::MB_OK | platform::MB_ICONWARNING);
    }
}

void CLoginDlg::OnDestroy() {
    accounts_->Close();
    CDHtmlDialog::OnDestroy();
}

platform::LRESULT CLoginDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_SHOWPIC: Guarded("LRESULT CLoginDlg::OnShowPic", "OnShowPic", [&] { CallScript("setShowPic"); }); return 0;
    case WM_PROGRESSINFO:
        // A cancelled run may still say what it does while it moves the data back.
        Guarded("LRESULT CLoginDlg::OnProgressInfo", "OnProgressInfo", [&] {
            if (loginBusy_) CallScript("setProgressInfo", wParam.Text());
        });
        return 0;
    case WM_SHADOWCLOSE:
        Guarded("LRESULT CLoginDlg::OnShadowClose", "OnShadowClose", [&] { CallScript("setshadowclose", ""); });
        return 0;
    case WM_LOGINDONE: Guarded("void CLoginDlg::OnQuitLoginDlg", "OnQuitLoginDlg", [&] { OnQuitLoginDlg(); }); return 0;
    default: return CDHtmlDialog::OnMessage(msg, wParam, lParam);
    }
}

void CLoginDlg::OnRegister() {
    CRegisterDlg registration(frameWnd_ ? frameWnd_ : Handle());
    registration.DoModal();
}

void CLoginDlg::OnForgetPassword() {
    const BrowserOpenResult opened = CBrowserPath().Open(Settings::MakerSiteUrl() + "/account/forgetpwd1/");
    if (!opened) ReportError("void CLoginDlg::OnForgetPwd", opened.error);
}

void CLoginDlg::CloseFrame() {
    if (frameWnd_) platform::PostMessage(frameWnd_, platform::WM_CLOSE);
}
