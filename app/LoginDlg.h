#pragma once
// CLoginDlg: the login page ("login.htm") inside the login frame. It fills
// the form and the account list from the accounts that signed in on this
// machine before, and signs the user in: online through the web service,
// offline from a saved account when the service refuses or cannot be
// reached, or as a guest. It shows the progress of the login work that the
// session reports, and when everything is done it fills the application's
// session values and ends the login frame.
//
// Saved passwords never go to the page but into its password field, and only
// for an account that was saved with "remember". One login at a time: a
// click, an Enter or an automatic login while one runs does nothing.
// UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "data/session/AccountStore.h"
#include "platform/Window.h"
#include "ui/DHtmlDialog.h"

class CLoginDlg : public CDHtmlDialog {
public:
    static constexpr int kWidth = 370;
    static constexpr int kHeight = 250;

    CLoginDlg();
    ~CLoginDlg() override;

    void SetPageName(std::string name) { pageName_ = std::move(name); }
    void SetFrameWindow(platform::HWND frame) { frameWnd_ = frame; }
    void SetCreated(bool created) { created_ = created; }
    bool IsPageCreated() const { return created_; }

    // The saved accounts; open from the set-up until the window goes.
    AccountStore& Accounts() { return *accounts_; }
    // True from a login's start until it is done, refused or cancelled.
    bool IsLoginBusy() const { return loginBusy_; }
    bool IsFirstNavigation() const { return firstNavigation_; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

    // The log-in command: "LOGIN", Enter in the page, the automatic login, a
    // saved account with automatic login chosen from the list.
    void OnLogin();
    // "LOADING_CANCEL": stops the login work and loads the page afresh.
    void OnLoadingCancel();
    // "EXPERIENCE": enters as a guest.
    void OnExperience();
    // Cancels a running login work and runs the UI loop until its data is
    // back in the user's folder (the frame is closing).
    void CancelLoginAndWait();
    // While held, the automatic login that falls due waits with the loading
    // look; it goes when the hold ends, unless "LOADING_CANCEL" or the frame's
    // close came first. The frame holds it while its update check may still
    // ask the pupil.
    void HoldAutoLogin(bool hold);
    bool IsAutoLoginWaiting() const { return autoLoginWaiting_; }

    // window.external of the page.
    void setuserinfo(const std::string& user);
    void delaccount(const std::string& user);

protected:
    void OnDocumentComplete(const std::string& url) override;
    void OnDestroy() override;

private:
    struct Form {
        std::string user;
        std::string password;
    };

    void RegisterPageVocabulary();
    void OpenAccounts();
    bool IsLoginPage(const std::string& url) const;
    // The form as the user left it; empty texts when the page cannot be read.
    Form ReadForm();
    // Puts an account's remembered password into the form, or empties it;
    // true when the form got one.
    bool FillPassword(const tagAccountInfo& account);
    void Login(const std::string& user, const std::string& password);
    bool SignInOffline(const std::string& user, const std::string& password);
    void OnQuitLoginDlg();
    void OnRegister();
    void OnForgetPassword();
    void CloseFrame();

    std::string pageName_;
    platform::HWND frameWnd_ = 0;
    bool created_ = false;
    bool firstNavigation_ = false;
    bool autoLoginAllowed_ = true;
    bool loginBusy_ = false;
    bool autoLoginHeld_ = false;
    bool autoLoginWaiting_ = false;
    std::unique_ptr<AccountStore> accounts_;
};
