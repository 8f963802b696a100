// The program's start-up headless: the login frame first, the main window
// only after a sign-in, and the session gone at the end either way.

#include <gtest/gtest.h>

#include <string>

#include "app/LexmoraApp.h"
#include "app/Login_Dlg.h"
#include "platform/Window.h"
#include "tests/app/login_fixture.h"
#include "ui/FrameMessages.h"

namespace {

using lexmora_test::StepRunner;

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

}  // namespace
