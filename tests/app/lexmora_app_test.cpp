// The program's start-up headless: the login frame first, the main window
// only after a sign-in, and the session gone at the end either way.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/LexmoraApp.h"
#include "app/Login_Dlg.h"
#include "pages/WindowMessages.h"
#include "platform/Window.h"
#include "tests/app/login_fixture.h"
#include "tests/common/MuteServer.h"
#include "ui/FrameMessages.h"

namespace {

using lexmora_test::StepRunner;
using namespace std::chrono_literals;

class StartUpTest : public lexmora_test::LoginTest {
protected:
    static CLogin_Dlg* LoginFrame() {
        return dynamic_cast<CLogin_Dlg*>(platform::WindowFromHandle(platform::FindWindow("Quorvel")));
    }
};

TEST_F(StartUpTest, ClosingTheLoginFrameEndsTheProgramWithoutTheMainWindow) {
    int mainRuns = 0;
    theApp.SetMainWindowRun([&] { ++mainRuns; });
    StepRunner steps({[&] {
        CLogin_Dlg* frame = LoginFrame();
        if (!frame || !frame->ClosePart().IsCreated()) return false;
        platform::PostMessage(frame->Handle(), WM_PNGBTN_DOWN, CCommonDlg::kClosePart);
        return true;
    }});
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(mainRuns, 0);
    EXPECT_EQ(theApp.m_pUser, nullptr);
}

TEST_F(StartUpTest, ASignedInUserReachesTheMainWindowAndTheSessionGoesAfterIt) {
    std::string userInMain;
    bool sessionInMain = false;
    bool loginFrameGone = false;
    theApp.SetMainWindowRun([&] {
        userInMain = theApp.m_info.user;
        sessionInMain = theApp.m_pUser != nullptr && theApp.m_pUser->Info().user == "guest";
        loginFrameGone = LoginFrame() == nullptr;
    });
    StepRunner steps({[&] {
        CLogin_Dlg* frame = LoginFrame();
        if (!frame || !frame->LoginPage().GetPage()) return false;
        auto& page = dynamic_cast<platform::FakePage&>(*frame->LoginPage().GetPage());
        lexmora_test::PlayLoginPage(page);
        page.FinishLoad();
        page.ClickElement("EXPERIENCE");
        return true;
    }});
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(userInMain, "guest");
    EXPECT_TRUE(sessionInMain);
    EXPECT_TRUE(loginFrameGone) << "only one window answers to \"Quorvel\"";
    EXPECT_EQ(theApp.m_pUser, nullptr);
    EXPECT_EQ(theApp.m_szExeDir, DataDir());
}

// The update server and the guest-id service never answer: the pupil
// enters, and the main window opens at once, with no question over it; what
// the login frame still waited for ended with the frame.
TEST_F(StartUpTest, TheMainWindowOpensAtOnceWhileTheServersNeverAnswer) {
    testsupport::MuteServer hung;
    ScopedSetting hungUpdates(Setting::UpdateServerUrl, hung.BaseUrl());
    service->SetFault(service::kGuestIdPath, service::Fault::Delay(1h));
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration toPage{};
    std::chrono::steady_clock::time_point entered;
    std::chrono::steady_clock::duration toMain{};
    std::size_t boxesInMain = 99;
    theApp.SetMainWindowRun([&] {
        toMain = std::chrono::steady_clock::now() - entered;
        loop->RunPending();
        boxesInMain = boxes->Requests().size();
    });
    StepRunner steps({[&] {
        CLogin_Dlg* frame = LoginFrame();
        if (!frame || !frame->LoginPage().GetPage() || hung.Connections() == 0 ||
            service->RequestsTo(service::kGuestIdPath).empty()) {
            return false;
        }
        toPage = std::chrono::steady_clock::now() - start;
        auto& page = dynamic_cast<platform::FakePage&>(*frame->LoginPage().GetPage());
        lexmora_test::PlayLoginPage(page);
        page.FinishLoad();
        entered = std::chrono::steady_clock::now();
        page.ClickElement("EXPERIENCE");
        return true;
    }});
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(boxesInMain, 0u);
    // The page comes in milliseconds and a cancelled request ends within
    // about a second; the margins are a loaded machine's.
    EXPECT_LT(toPage, 2s) << "the login page waited for the servers";
    EXPECT_LT(toMain, 4s) << "the main window waited for the servers";
    EXPECT_EQ(theApp.m_info.user, "guest");
}

}  // namespace
