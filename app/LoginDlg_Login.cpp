// CLoginDlg: signing in online, offline from a saved account and as a
// guest, finishing the sign-in, and cancelling a running login.

#include <exception>
#include <filesystem>

#include "app/LexmoraApp.h"
#include "app/LoginDlg.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kEmptyForm = "用户名或密码不能为空,请重新输入";
constexpr const char* kRefused = "用户名或密码错误，请重新登录";
constexpr const char* kUnreachable = "无法连接到服务器，请检查网络后稍后再试";
constexpr const char* kCaption = "登录";

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

}  // namespace

CLoginDlg::Form CLoginDlg::ReadForm() {
    return {GetElementValue("t_loginname").value_or(""), GetElementValue("t_loginpwd").value_or("")};
}

void CLoginDlg::OnLogin() {
    if (loginBusy_) return;  // one login at a time
    try {
        const Form form = ReadForm();
        if (form.password.empty() || form.user.empty()) {
            platform::ShowMessageBox(kEmptyForm, kCaption, platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
        // After the test for emptiness: a name of blanks goes on as an empty name.
        Login(Trimmed(form.user), Trimmed(form.password));
    } catch (const std::exception& e) {
        loginBusy_ = false;
        ReportError("void CLoginDlg::OnLogin()", std::string("OnLogin: ") + e.what());
    }
}

void CLoginDlg::Login(const std::string& user, const std::string& password) {
    loginBusy_ = true;
    CUser* session = CUser::GetInstance();
    theApp.m_pUser = session;
    session->SetNotifyWindow(Handle(), kLoginMessages);
    const bool remember = CallScript("getRemeberpwd") == std::optional<std::string>("true");
    const bool autoLogin = CallScript("getAutoLogin") == std::optional<std::string>("true");

    theApp.m_info = session->Login(user, password);
    theApp.PublishIdentity();
    if (!theApp.m_info.user.empty()) {
        theApp.m_info.offline = 0;
        // The row is written while the login work runs; WM_LOGINDONE ends the sign-in.
        accounts_->SaveOnlineLogin(theApp.m_info, password, remember, autoLogin,
                                   FormatTime(platform::CurrentClock().Now()));
        return;
    }
    if (!SignInOffline(user, password)) {
        loginBusy_ = false;
        // Wrong name or password only when the service said so.
        const char* text = session->LastLoginAnswered() ? kRefused : kUnreachable;
        platform::ShowMessageBox(text, kCaption, platform::MB_OK | platform::MB_ICONWARNING);
    }
}

bool CLoginDlg::SignInOffline(const std::string& user, const std::string& password) {
    CUser* session = CUser::GetInstance();
    const AccountStore& store = *accounts_;
    session->SetAccounts(&store.Accounts());
    session->SetPasswordCheck([&store](const tagAccountInfo& account, const std::string& typed) {
        return store.PasswordMatches(account, typed);
    });
    const int found = session->FindAccount(user, password);
    session->SetAccounts(nullptr);
    if (found < 0) return false;
    const tagAccountInfo& account = store.Accounts().accounts[static_cast<std::size_t>(found)];
    PrivateInfo info;
    info.user = account.USER;
    info.id = account.UID;
    info.nickname = account.NICK;
    info.password = password;  // the saved one: it matched
    info.type = account.UTYPE;
    info.offline = 1;
    theApp.m_info = info;
    theApp.PublishIdentity();
    platform::SendMessage(Handle(), WM_LOGINDONE);
    return true;
}

void CLoginDlg::OnExperience() {
    if (loginBusy_) return;
    loginBusy_ = true;
    const bool entered = Guarded("BOOL CLoginDlg::OnExperience()", "OnExperience", [&] {
        CUser* session = CUser::GetInstance();
        theApp.m_pUser = session;
        session->SetNotifyWindow(Handle(), kLoginMessages);
        session->GetDownloadPeopleCount();
        session->GuestEnter(theApp.m_szGuestId, 1);
        PrivateInfo guest;
        guest.id = "-1";
        guest.user = "guest";
        guest.nickname = "guest";
        guest.password = Settings::GuestPassword();
        guest.type = 1;
        guest.offline = theApp.m_info.offline;
        theApp.m_info = guest;
        theApp.PublishIdentity();
        platform::SendMessage(Handle(), WM_LOGINDONE);
        return true;
    });
    if (!entered) loginBusy_ = false;
}

void CLoginDlg::OnQuitLoginDlg() {
    // A run cancelled just as it ended has been let go: its sign-in does not count.
    if (!loginBusy_) return;
    CUser* session = CUser::GetInstance();
    std::filesystem::create_directories(session->UserFolder("User", theApp.m_info.user));
    session->SetSignedInUser(theApp.m_info);
    session->OpenUserDbs("User");
    EndDialog(platform::IDOK);
    if (frameWnd_) platform::SendMessage(frameWnd_, WM_CLOSELOGIN);
}

void CLoginDlg::OnLoadingCancel() {
    autoLoginWaiting_ = false;
    try {
        CallScript("setshadowclose");
        firstNavigation_ = false;
        if (CUser* session = theApp.m_pUser) session->LoginCancel();
        loginBusy_ = false;
        accounts_->Reload();
        NavigateLocal(pageName_);
    } catch (const std::exception& e) {
        ReportError("void CLoginDlg::OnLoadingCancel()", std::string("OnLoadingCancel: ") + e.what());
    }
}

void CLoginDlg::CancelLoginAndWait() {
    autoLoginWaiting_ = false;
    CUser* session = theApp.m_pUser;
    if (!session) return;
    if (loginBusy_) {
        CallScript("setshadowclose");
        session->LoginCancel();
        loginBusy_ = false;
    }
    platform::UiLoop::Current().RunUntil([session] { return !session->IsLoginRunning(); });
}
