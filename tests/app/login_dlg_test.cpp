// The login page headless, over a fake page that behaves as login.htm: the
// fill from the saved accounts, the automatic login, online, offline and
// guest entry against the local service with their messages in order, one
// login at a time, the account list, and cancelling.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/LoginDlg.h"
#include "pages/WindowMessages.h"
#include "platform/Display.h"
#include "platform/InputMessages.h"
#include "tests/app/login_fixture.h"
#include "tests/common/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::CallTrace;
using lexmora_test::RecordingWindow;
using Trace = std::vector<std::string>;

constexpr const char* kRefused = "用户名或密码错误，请重新登录";
constexpr const char* kUnreachable = "无法连接到服务器，请检查网络后稍后再试";
constexpr const char* kEmptyForm = "用户名或密码不能为空,请重新输入";

class LoginPageTest : public lexmora_test::LoginTest {
protected:
    // Opens the page as the login frame does and loads its document.
    void Open(bool load = true) {
        page = std::make_unique<CLoginDlg>();
        page->SetPageName("login.htm");
        page->SetFrameWindow(frame.Handle());
        ASSERT_TRUE(page->Create(0));
        lexmora_test::PlayLoginPage(Page());
        if (load) Page().FinishLoad();
    }
    void TearDown() override {
        page.reset();
        LoginTest::TearDown();
    }

    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*page->GetPage()); }
    void Type(const std::string& user, const std::string& password) {
        Page().SetElement("t_loginname", user);
        Page().SetElement("t_loginpwd", password);
    }
    bool SignedIn() const { return frame.Has(WM_CLOSELOGIN); }
    std::size_t LoginRequests() { return service->RequestsTo("/login/").size(); }
    void WaitForTheLoginWork() {
        ASSERT_TRUE(WaitFor([&] { return theApp.m_pUser && !theApp.m_pUser->IsLoginRunning(); }));
    }

    RecordingWindow frame;
    std::unique_ptr<CLoginDlg> page;
};

// ---- Filling the page ----

TEST_F(LoginPageTest, NoSavedAccountLeavesThePageAsItIs) {
    Open();
    EXPECT_TRUE(CallTrace(Page()).empty());
    EXPECT_EQ(LoginRequests(), 0u);
}

TEST_F(LoginPageTest, TheFillPutsTheLatestAccountInTheFormAndEveryAccountInTheList) {
    struct Case {
        const char* what;
        bool remember;
        bool autoLogin;
        Trace head;  // the calls before the list
    } cases[] = {
        {"remembered", true, false, {"setUserName(pupil)", "setUserPwd(lexmora)", "setRemeberPwd()"}},
        {"not remembered", false, false, {"setUserName(pupil)"}},
        {"remembered, automatic",
         true,
         true,
         {"setUserName(pupil)", "setUserPwd(lexmora)", "setRemeberPwd()", "setAutoLogin()"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(DataDir());
        SaveAccount("anna", "Tulip42", true, false, "2027-03-01 08:00:00", "1002", "安娜");
        SaveAccount("pupil", "lexmora", c.remember, c.autoLogin, "2027-03-02 08:00:00");
        theApp.SetCommandLine({"false"});  // fills, but never signs in by itself
        Open();
        Trace expected = c.head;
        expected.push_back("SetOneUser(小明,pupil,)");
        expected.push_back("SetOneUser(安娜,anna,)");
        expected.push_back("UserInfoFinish()");
        EXPECT_EQ(CallTrace(Page()), expected) << c.what << ": no saved password goes to the list";
        page.reset();
    }
}

// ---- The automatic login ----

TEST_F(LoginPageTest, TheAutomaticLoginDecisionTable) {
    struct Case {
        const char* what;
        std::vector<std::string> commandLine;
        bool remember;
        bool autoLogin;
        bool signsIn;
    } cases[] = {
        {"saved with remember and automatic login", {}, true, true, true},
        {"started again after a switch of users", {"false"}, true, true, false},
        {"any other command line", {"--verbose"}, true, true, true},
        {"not saved for automatic login", {}, true, false, false},
        {"automatic but no remembered password", {}, false, true, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(DataDir());
        SaveAccount("pupil", "lexmora", c.remember, c.autoLogin, "2027-03-02 08:00:00");
        service->ClearRequests();
        theApp.SetCommandLine(c.commandLine);
        Open();
        EXPECT_EQ(LoginRequests(), c.signsIn ? 1u : 0u) << c.what;
        EXPECT_TRUE(BoxTexts().empty()) << c.what << ": " << BoxTexts().front();
        if (c.signsIn) {
            ASSERT_TRUE(WaitFor([&] { return SignedIn(); })) << c.what;
            frame.messages.clear();
        }
        page.reset();
        CUser::DestroyInstance();
    }
}

TEST_F(LoginPageTest, TheAutomaticLoginHappensOncePerStart) {
    SaveAccount("pupil", "lexmora", true, true, "2027-03-02 08:00:00");
    service->SetFault("/login/", service::Fault::Answer(200, "<xml><error>busy</error></xml>"));
    Open();
    EXPECT_EQ(LoginRequests(), 1u);
    // Refused online, it signed in offline; a document completing again (a reload) signs in no more.
    ASSERT_TRUE(SignedIn());
    Page().FinishLoad();
    EXPECT_EQ(LoginRequests(), 1u);
}

TEST_F(LoginPageTest, ChoosingAnAutomaticAccountFromTheListSignsInEvenAfterASwitchOfUsers) {
    SaveAccount("anna", "Tulip42", true, true, "2027-03-01 08:00:00", "1002", "安娜");
    SaveAccount("pupil", "lexmora", false, false, "2027-03-02 08:00:00");
    service.Data().Register("anna", "Tulip42", "安娜");
    theApp.SetCommandLine({"false"});
    Open();
    ASSERT_EQ(LoginRequests(), 0u);
    const std::size_t before = Page().ScriptCalls().size();
    Page().SetElement("t_loginname", "anna");  // the page's list puts the name in
    ASSERT_TRUE(Page().CallExternal("setuserinfo", {"anna"}));
    const Trace trace = CallTrace(Page(), before);
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 3),
              (Trace{"setUserPwd(Tulip42)", "setRemeberPwd()", "setAutoLogin()"}));
    EXPECT_EQ(LoginRequests(), 1u);
    ASSERT_TRUE(WaitFor([&] { return SignedIn(); }));
    EXPECT_EQ(theApp.m_info.user, "anna");
}

// A remembered password that cannot be unsealed any more (its key file gone
// or made anew) is no password to send: the field waits for the pupil, and
// no message blames the pupil for an empty form.
TEST_F(LoginPageTest, ChoosingAnAutomaticAccountWhosePasswordCannotBeReadWaitsForThePupil) {
    const std::pair<const char*, std::function<void()>> losses[] = {
        {"key file gone", [&] { fs::remove(KeyFile()); }},
        {"key file made anew", [&] { testsupport::WriteFile(KeyFile(), "not a key"); }},
    };
    for (const auto& [what, lose] : losses) {
        SCOPED_TRACE(what);
        fs::remove_all(DataDir());
        SaveAccount("anna", "Tulip42", true, true, "2027-03-01 08:00:00", "1002", "安娜");
        SaveAccount("pupil", "lexmora", false, false, "2027-03-02 08:00:00");
        lose();
        theApp.SetCommandLine({"false"});
        Open();
        Page().SetElement("t_loginname", "anna");
        ASSERT_TRUE(Page().CallExternal("setuserinfo", {"anna"}));
        EXPECT_EQ(Page().ElementValue("t_loginpwd"), "");
        EXPECT_EQ(Page().ElementChecked("t_auto"), true);
        EXPECT_EQ(LoginRequests(), 0u);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        page.reset();
    }
}

TEST_F(LoginPageTest, ChoosingAnAccountThatIsNotRememberedEmptiesThePassword) {
    SaveAccount("anna", "Tulip42", false, false, "2027-03-01 08:00:00", "1002", "安娜");
    SaveAccount("pupil", "lexmora", true, false, "2027-03-02 08:00:00");
    Open();
    ASSERT_EQ(Page().ElementValue("t_loginpwd"), "lexmora");
    Page().SetElement("t_loginname", "anna");
    ASSERT_TRUE(Page().CallExternal("setuserinfo", {"anna"}));
    EXPECT_EQ(Page().ElementValue("t_loginpwd"), "") << "pupil's password must not stay under anna's name";
    EXPECT_EQ(Page().ElementChecked("t_remember"), false);
    EXPECT_EQ(Page().ElementChecked("t_auto"), false);
    EXPECT_EQ(LoginRequests(), 0u);
}

// ---- Online, offline and guest ----

TEST_F(LoginPageTest, AnOnlineLoginShowsItsProgressThenEndsTheFrame) {
    Open();
    Type("  pupil ", "lexmora");
    Page().SetElement("t_remember", "1", true);
    ASSERT_TRUE(Page().ClickElement("LOGIN"));
    ASSERT_TRUE(WaitFor([&] { return SignedIn(); }));

    const Trace trace = CallTrace(Page());
    ASSERT_GE(trace.size(), 5u);
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 5),
              (Trace{"setShowPic()", "setProgressInfo(正在登陆服务器...)", "setProgressInfo(正在更新用户信息...)",
                     "setProgressInfo(正在获取生词本...)", "setProgressInfo(正在进行用户教材相关处理...)"}));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "setshadowclose()"), 0);
    EXPECT_EQ(frame.Count(WM_CLOSELOGIN), 1);
    EXPECT_FALSE(page->IsWindowVisible()) << "the page ended with OK";

    EXPECT_EQ(service->RequestsTo("/login/")[0].Param("user"), "pupil") << "trimmed";
    EXPECT_EQ(theApp.m_info.user, "pupil");
    EXPECT_EQ(theApp.m_info.id, "1001");
    EXPECT_EQ(theApp.m_info.nickname, "小明");
    EXPECT_EQ(theApp.m_info.offline, 0);
    EXPECT_EQ(theApp.m_pUser->Info().user, "pupil") << "the session has the user";
    EXPECT_TRUE(theApp.m_pUser->IsDbOpen());
    EXPECT_TRUE(fs::exists(DataDir() + "User/pupil/userbook.db"));

    const tagAccountTable& saved = page->Accounts().Accounts();
    ASSERT_EQ(saved.count, 1);
    EXPECT_EQ(saved.accounts[0].USER, "pupil");
    EXPECT_EQ(saved.accounts[0].RemeberPWD, 1);
    EXPECT_EQ(saved.accounts[0].AutoLogin, 0) << "remember ticked, automatic login not";
    EXPECT_TRUE(SavedPassword::IsProtected(saved.accounts[0].PWD));
    EXPECT_EQ(page->Accounts().RememberedPassword(saved.accounts[0]), "lexmora");
}

// A damaged saved-account file is kept aside and said so; the online login
// saves the account again in the new one.
TEST_F(LoginPageTest, ADamagedAccountFileIsKeptAsideAndTheOnlineLoginSavesTheAccountAgain) {
    testsupport::WriteFile(AccountDb(), std::string(4096, 'x'));
    Open();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("保存的账号文件“AccountInfo.db”已损坏，已改名为“AccountInfo.db.damaged-"),
              std::string::npos)
        << BoxTexts()[0];
    EXPECT_NE(BoxTexts()[0].find("请输入用户名和密码联网登录，登录后账号会重新保存"), std::string::npos);
    const auto kept = page->Accounts().KeptAside();
    ASSERT_TRUE(kept);
    EXPECT_EQ(testsupport::ReadFile(kept->keptAs), std::string(4096, 'x'));

    Type("pupil", "lexmora");
    ASSERT_TRUE(Page().ClickElement("LOGIN"));
    ASSERT_TRUE(WaitFor([&] { return SignedIn(); }));
    WaitForTheLoginWork();
    ASSERT_EQ(page->Accounts().Accounts().count, 1);
    EXPECT_EQ(page->Accounts().Accounts().accounts[0].USER, "pupil");
    boxes->Clear();
}

TEST_F(LoginPageTest, WithTheServiceGoneASavedAccountSignsInOffline) {
    SaveAccount("pupil", "lexmora", false, false, "2027-03-02 08:00:00");
    service.PointSettingsAt("http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()),
                            service->FileUrl());
    Open();
    const std::size_t before = Page().ScriptCalls().size();
    Type("pupil", "lexmora");
    ASSERT_TRUE(Page().ClickElement("LOGIN"));
    ASSERT_TRUE(SignedIn()) << "offline needs no login work";
    EXPECT_EQ(CallTrace(Page(), before),
              (Trace{"setShowPic()", "setProgressInfo(正在登陆服务器...)", "setshadowclose()"}));
    EXPECT_EQ(theApp.m_info.offline, 1);
    EXPECT_EQ(theApp.m_info.id, "1001");
    EXPECT_EQ(theApp.m_info.nickname, "小明");
    EXPECT_EQ(theApp.m_info.type, 1);
    EXPECT_TRUE(theApp.m_pUser->Info().IsOffline());
    EXPECT_TRUE(BoxTexts().empty());
}

// Only the service's refusal says the name or password is wrong; a sign-in
// that got no answer from it says so, whether or not an account is saved.
TEST_F(LoginPageTest, AFailedSignInSaysWhetherTheServiceRefusedOrDidNotAnswer) {
    struct Case {
        const char* what;
        bool savedAccount;
        std::optional<service::Fault> fault;  // none: the service answers as it does
        bool serviceDown;
        const char* says;
    } cases[] = {
        {"the service refuses", true, std::nullopt, false, kRefused},
        {"the service refuses, nothing saved", false, std::nullopt, false, kRefused},
        {"an error status", false, service::Fault::Answer(500, ""), false, kUnreachable},
        {"an empty answer", false, service::Fault::Answer(200, ""), false, kUnreachable},
        {"an answer that is no login reply", false, service::Fault::Answer(200, "<html>502 Bad Gateway"), false,
         kUnreachable},
        {"the connection dropped", false, service::Fault::Drop(), false, kUnreachable},
        {"no service, nothing saved", false, std::nullopt, true, kUnreachable},
        {"no service, the saved account does not match", true, std::nullopt, true, kUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(AccountDb());
        if (c.savedAccount) SaveAccount("pupil", "lexmora", false, false, "2027-03-02 08:00:00");
        service->ClearFaults();
        if (c.fault) service->SetFault("/login/", *c.fault);
        service.PointSettingsAt(c.serviceDown
                                    ? "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort())
                                    : service->BaseUrl(),
                                service->FileUrl());
        boxes->Clear();
        Open();
        Type("pupil", "wrong");
        ASSERT_TRUE(Page().ClickElement("LOGIN"));
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.says}));
        EXPECT_FALSE(SignedIn());
        EXPECT_FALSE(page->IsLoginBusy()) << "the form stays for another try";
        page.reset();
    }
}

TEST_F(LoginPageTest, AnEmptyNameOrPasswordIsAskedForAgainAndNothingIsSent) {
    Open();
    for (const auto& [user, password] :
         std::vector<std::pair<std::string, std::string>>{{"", "lexmora"}, {"pupil", ""}, {"", ""}}) {
        boxes->Clear();
        Type(user, password);
        ASSERT_TRUE(Page().ClickElement("LOGIN"));
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kEmptyForm})) << user << "/" << password;
    }
    EXPECT_EQ(LoginRequests(), 0u);
}

TEST_F(LoginPageTest, AGuestEntersWithTheInstallationsGuestId) {
    theApp.m_szGuestId = "500123";
    theApp.m_info.offline = 0;
    Open();
    const std::size_t before = Page().ScriptCalls().size();
    ASSERT_TRUE(Page().ClickElement("EXPERIENCE"));
    ASSERT_TRUE(SignedIn());
    EXPECT_TRUE(CallTrace(Page(), before).empty()) << "no overlay for a guest";
    const auto entries = service->RequestsTo("/kestrana/guest_enter/");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Param("id"), "500123");
    EXPECT_EQ(entries[0].Param("type"), "1");
    EXPECT_EQ(service->RequestsTo("/login/")[0].Param("user"), "guest") << "the download count";
    EXPECT_EQ(theApp.m_info.id, "-1");
    EXPECT_EQ(theApp.m_info.user, "guest");
    EXPECT_EQ(theApp.m_info.nickname, "guest");
    EXPECT_EQ(theApp.m_info.password, Settings::GuestPassword());
    EXPECT_EQ(theApp.m_info.type, 1);
    EXPECT_EQ(theApp.m_info.offline, 0) << "left as it was: a guest online uploads the study log";
    EXPECT_EQ(theApp.m_pUser->DownCount(), "12873");
    EXPECT_TRUE(fs::is_directory(DataDir() + "User/guest"));
}

TEST_F(LoginPageTest, AGuestEntersEvenWithoutTheService) {
    service.PointSettingsAt("http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()),
                            service->FileUrl());
    Open();
    ASSERT_TRUE(Page().ClickElement("EXPERIENCE"));
    EXPECT_TRUE(SignedIn());
    EXPECT_EQ(theApp.m_info.user, "guest");
    EXPECT_TRUE(BoxTexts().empty());
}

// ---- One login at a time, the account list, cancelling ----

TEST_F(LoginPageTest, ASecondLoginCannotStartWhileOneRuns) {
    service->SetFault("/getbook/", service::Fault::Delay(500ms));
    Open();
    Type("pupil", "lexmora");
    ASSERT_TRUE(Page().ClickElement("LOGIN"));
    ASSERT_TRUE(page->IsLoginBusy());
    ASSERT_TRUE(Page().ClickElement("LOGIN"));
    ASSERT_TRUE(Page().ClickElement("EXPERIENCE"));
    Page().CallExternal("setuserinfo", {"pupil"});
    EXPECT_EQ(LoginRequests(), 1u);
    EXPECT_TRUE(service->RequestsTo("/kestrana/guest_enter/").empty());
    ASSERT_TRUE(WaitFor([&] { return SignedIn(); }));
    EXPECT_EQ(frame.Count(WM_CLOSELOGIN), 1);
}

TEST_F(LoginPageTest, AClickOnTheAutomaticLoginBoxCancelsAndReloadsNothing) {
    service->SetFault("/getbook/", service::Fault::Delay(300ms));
    Open();
    Type("pupil", "lexmora");
    ASSERT_TRUE(Page().ClickElement("LOGIN"));
    const std::size_t navigations = Page().Navigations().size();
    const std::size_t before = Page().ScriptCalls().size();
    ASSERT_TRUE(Page().ClickElement("t_auto"));
    EXPECT_EQ(Page().Navigations().size(), navigations);
    for (const std::string& call : CallTrace(Page(), before)) EXPECT_NE(call, "setshadowclose()");
    ASSERT_TRUE(WaitFor([&] { return SignedIn(); })) << "the login went on";
}

TEST_F(LoginPageTest, CancellingReloadsThePageAndTheDataIsBackInTheUsersFolder) {
    SaveAccount("pupil", "lexmora", true, true, "2027-03-02 08:00:00");
    service->SetFault("/getbook/", service::Fault::Delay(400ms));
    Open();  // signs in by itself
    ASSERT_TRUE(page->IsLoginBusy());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(DataDir() + "temp/pupil/userbook.db"); }));
    const std::size_t navigations = Page().Navigations().size();
    ASSERT_TRUE(Page().ClickElement("LOADING_CANCEL"));
    EXPECT_EQ(Page().Navigations().size(), navigations + 1) << "loaded afresh";
    EXPECT_FALSE(page->IsLoginBusy());
    WaitForTheLoginWork();
    EXPECT_TRUE(fs::exists(DataDir() + "User/pupil/userbook.db"));
    EXPECT_FALSE(fs::exists(DataDir() + "temp/pupil/userbook.db"));

    const std::size_t requests = LoginRequests();
    Page().FinishLoad();
    loop->RunPending();
    EXPECT_EQ(LoginRequests(), requests) << "no automatic login after a cancel";
    EXPECT_FALSE(SignedIn());
    EXPECT_EQ(Page().ElementValue("t_loginname"), "pupil") << "filled afresh";
}

TEST_F(LoginPageTest, DeletingASavedAccountRemovesItsRow) {
    SaveAccount("anna", "Tulip42", false, false, "2027-03-01 08:00:00", "1002", "安娜");
    SaveAccount("pupil", "lexmora", false, false, "2027-03-02 08:00:00");
    Open();
    ASSERT_TRUE(Page().CallExternal("delaccount", {"anna"}));
    EXPECT_EQ(page->Accounts().Accounts().count, 1);
    AccountStore reread(KeyFile());
    reread.Open(AccountDb());
    EXPECT_EQ(reread.Find("anna"), -1);
    EXPECT_EQ(reread.Find("pupil"), 0);
}

TEST_F(LoginPageTest, LateWordsOfACancelledRunDoNotShowTheOverlayAgain) {
    Open();
    const std::size_t before = Page().ScriptCalls().size();
    platform::SendMessage(page->Handle(), WM_PROGRESSINFO, platform::Param("正在获取生词本..."));
    EXPECT_TRUE(CallTrace(Page(), before).empty());
}

TEST_F(LoginPageTest, EnterIsLeftToThePagesOwnKeyHandling) {
    Open();
    Type("pupil", "lexmora");
    EXPECT_FALSE(Page().PressKey(platform::VK_RETURN)) << "the page sees it, and signs in from its script";
    EXPECT_EQ(LoginRequests(), 0u);
}

TEST_F(LoginPageTest, OnlyTheSkinsPageReachesTheHost) {
    Open();
    EXPECT_EQ(Page().Access().skinFolder, skin.Folder());
    Page().Navigate("http://example.invalid/login.htm");
    Page().FinishLoad();
    EXPECT_FALSE(Page().ClickElement("EXPERIENCE"));
    EXPECT_FALSE(SignedIn());
}

}  // namespace
