// CLoginDlg: filling the page from the saved accounts, the automatic login,
// and the account list's choices.

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <utility>

#include "app/LoginDlg.h"
#include "data/common/ErrorReport.h"

namespace {

bool SameAddress(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool CLoginDlg::IsLoginPage(const std::string& url) const {
    return SameAddress(url, LocalPageUrl(pageName_));
}

// The field gets the password only when the account was saved with
// "remember" and it can be unsealed; otherwise it is emptied, so that the
// password of the account shown before never stays under another name.
// True when the field got one.
bool CLoginDlg::FillPassword(const tagAccountInfo& account) {
    const std::optional<std::string> password = accounts_->RememberedPassword(account);
    CallScript("setUserPwd", password.value_or(""));
    if (account.RemeberPWD == 1) {
        CallScript("setRemeberPwd");
    } else {
        CallScript("setRememberPwdFalse");
    }
    return password.has_value();
}

void CLoginDlg::OnDocumentComplete(const std::string& url) {
    try {
        const tagAccountTable& table = accounts_->Accounts();
        if (table.count == 0 || !GetPage() || !GetPage()->IsDocumentReady()) return;
        const tagAccountInfo& latest = table.accounts[0];
        CallScript("setUserName", latest.USER);
        const std::optional<std::string> password = accounts_->RememberedPassword(latest);
        if (latest.RemeberPWD == 1) {
            if (password) CallScript("setUserPwd", *password);
            CallScript("setRemeberPwd");
        }
        if (latest.AutoLogin == 1) CallScript("setAutoLogin");
        for (int i = 0; i < table.count; ++i) {
            const tagAccountInfo& account = table.accounts[static_cast<std::size_t>(i)];
            CallScript("SetOneUser", account.NICK, account.USER, "");
        }
        CallScript("UserInfoFinish");

        // Once per start, only with the latest account, never after a
        // restart without automatic login or a cancelled login; and only with
        // a password to send, or it would greet the pupil with an error.
        if (IsLoginPage(url) && latest.AutoLogin == 1 && autoLoginAllowed_ && firstNavigation_ && password) {
            firstNavigation_ = false;
            if (autoLoginHeld_) {
                // The form is covered meanwhile, so the login sends what was filled in.
                autoLoginWaiting_ = true;
                CallScript("setShowPic");
                return;
            }
            OnLogin();
        }
    } catch (const std::exception& e) {
        ReportError("void CLoginDlg::OnDocumentComplete", std::string("OnDocumentComplete: ") + e.what());
    }
}

void CLoginDlg::HoldAutoLogin(bool hold) {
    autoLoginHeld_ = hold;
    if (hold || !std::exchange(autoLoginWaiting_, false)) return;
    try {
        OnLogin();
        // It did not go (a form that cannot be read): the form is the pupil's again.
        if (!loginBusy_) CallScript("setshadowclose");
    } catch (const std::exception& e) {
        ReportError("void CLoginDlg::OnDocumentComplete", std::string("OnDocumentComplete: ") + e.what());
    }
}

void CLoginDlg::setuserinfo(const std::string& user) {
    try {
        const tagAccountTable& table = accounts_->Accounts();
        for (int i = 0; i < table.count; ++i) {
            // A copy: the login below may reload the table.
            const tagAccountInfo account = table.accounts[static_cast<std::size_t>(i)];
            if (account.USER != user) continue;
            const bool filled = FillPassword(account);
            if (account.AutoLogin == 1) {
                CallScript("setAutoLogin");
                // As at the fill: without a password to send (its key is
                // gone) the field is left for the pupil, not sent empty.
                if (filled) OnLogin();
            } else {
                CallScript("setAutoLoginFalse");
            }
        }
    } catch (const std::exception& e) {
        ReportError("void CLoginDlg::setuserinfo", std::string("setuserinfo: ") + e.what());
    }
}

void CLoginDlg::delaccount(const std::string& user) {
    if (loginBusy_) return;  // the row is being written for this login
    accounts_->Delete(user);
}
