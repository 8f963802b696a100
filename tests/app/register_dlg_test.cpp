// The registration frame headless: its size and place, the service's page
// in it, the way back to the login, and who hears of a switch of users.

#include <gtest/gtest.h>

#include <string>

#include "app/LoginDlg.h"
#include "app/RegisterDlg.h"
#include "pages/TabPage.h"
#include "pages/WindowMessages.h"
#include "platform/Display.h"
#include "tests/app/login_fixture.h"
#include "tests/common/MessageLog.h"
#include "ui/FrameMessages.h"

namespace {

using lexmora_test::RecordingWindow;
using lexmora_test::StepRunner;

// The frame's page is a platform::FakePage, so a test decides when it has loaded and what it calls
// in the host.
class RegisterFrameTest : public lexmora_test::LoginTest {
protected:
    // GetPage is dereferenced unchecked, so the page must exist before this is called; a page of
    // another type makes the cast throw std::bad_cast.
    platform::FakePage& Page(CRegisterDlg& frame) { return dynamic_cast<platform::FakePage&>(*frame.Page().GetPage()); }
    // Plays the service's page once it is there: loaded, then the pupil goes back.
    StepRunner::Step ReturnToLogin(CRegisterDlg& frame) {
        // The step keeps a reference to the frame, which therefore has to outlive it. False means
        // the page is not there yet.
        return [this, &frame] {
            if (!frame.Page().GetPage()) return false;
            Page(frame).FinishLoad();
            return Page(frame).CallExternal("returnlogin", {""});
        };
    }
};

TEST_F(RegisterFrameTest, TheServicesPageShowsInTheFrame) {
    CRegisterDlg frame;
    ASSERT_TRUE(frame.Create(0));
    loop->RunPending();
    const platform::Rect rect = frame.GetWindowRect();
    EXPECT_EQ(rect.width, 667);
    EXPECT_EQ(rect.height, 581);
    EXPECT_EQ(rect.x, (1024 - 667) / 2) << "centred";
    EXPECT_EQ(frame.GetBkImage(), skin.Img("register_bg.png"));
    EXPECT_EQ(frame.QuitPart().GetIndex(), CCommonDlg::kClosePart);
    // Relative to the frame: 5 is left free on the left, on the right (667 - 5 - 657) and below
    // (581 - 28 - 548), and 28 above.
    EXPECT_EQ(frame.Page().GetWindowRect(), (platform::Rect{5, 28, 657, 548}));
    EXPECT_EQ(Page(frame).Navigations(), std::vector<std::string>{service->BaseUrl() + "/register/"});
    EXPECT_EQ(Page(frame).Access().skinFolder, "") << "only the service's page reaches the host";
    EXPECT_EQ(Page(frame).Access().serviceOrigin, service->BaseUrl());
}

TEST_F(RegisterFrameTest, OffsetModeMovesTheFrameRightAndUp) {
    CRegisterDlg frame;
    frame.SetOffsetMode(1);
    ASSERT_TRUE(frame.Create(0));
    // Centred, the frame would be at 178, 93 by integer division; the offset puts it at 278, 63.
    EXPECT_EQ(frame.GetWindowRect().x, (1024 - 667) / 2 + 100);
    EXPECT_EQ(frame.GetWindowRect().y, (768 - 581) / 2 - 30);
}

TEST_F(RegisterFrameTest, ReturningToTheLoginClosesTheFrameAndTellsWhoAsked) {
    struct Case {
        const char* what;
        bool notify;
    } cases[] = {{"opened from the login page", false}, {"opened from the main window", true}};
    for (const Case& c : cases) {
        RecordingWindow mainWindow;
        CRegisterDlg frame;
        if (c.notify) frame.SetNotifyWindow(mainWindow.Handle());
        // Set up before DoModal, which does not return until the frame has closed; the step has to
        // run inside it.
        StepRunner steps({ReturnToLogin(frame)});
        EXPECT_EQ(frame.DoModal(), platform::IDOK) << c.what;
        // Runs what is still queued, so the count also covers a message that was posted and not
        // yet delivered.
        loop->RunPending();
        EXPECT_EQ(mainWindow.Count(WM_SWITCHUSER), c.notify ? 1 : 0) << c.what;
    }
}

// A window to notify is set here too, yet it must hear nothing: the page's returnlogin brings the
// switch of users, not the closing itself. The result, IDCANCEL instead of IDOK, tells the two
// ends apart.
TEST_F(RegisterFrameTest, TheClosePartClosesWithoutASwitchOfUsers) {
    RecordingWindow mainWindow;
    CRegisterDlg frame;
    frame.SetNotifyWindow(mainWindow.Handle());
    StepRunner steps({[&] {
        // Until the close part exists the frame is not fully built, so the step holds its message
        // back.
        if (!frame.QuitPart().IsCreated()) return false;
        platform::PostMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kClosePart);
        return true;
    }});
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    loop->RunPending();
    EXPECT_EQ(mainWindow.Count(WM_SWITCHUSER), 0);
}

// As the textbook page opens it: a tool window of the main window the page
// sits in (no taskbar button, above it), offset, and, like a study window,
// it makes the main window's controls inactive while it is up.
TEST_F(RegisterFrameTest, OverAPageItIsOffsetAndTellsTheMainWindow) {
    lexmora_test::MessageLog mainWindow("Quorvel");
    TabPage page;
    ASSERT_TRUE(page.Create(mainWindow.Handle()));
    bool opened = false;
    StepRunner steps({[&] {
        // RunRegistrationOverPage makes the frame itself and returns no pointer to it, so the step
        // looks it up by its title.
        auto* frame = dynamic_cast<CRegisterDlg*>(platform::WindowFromHandle(platform::FindWindow("注册")));
        if (!frame) return false;
        opened = true;
        const platform::Rect area = platform::CurrentDisplay().WorkArea();
        EXPECT_EQ(frame->GetWindowRect().x, area.x + (area.width - CRegisterDlg::kWidth) / 2 + 100);
        EXPECT_EQ(frame->GetOwnerWindow(), mainWindow.Handle());
        EXPECT_FALSE(frame->IsShownInTaskbar());
        // Counted while the frame is open: controls disabled, not yet enabled again. The single
        // enable message after the call completes the pair.
        EXPECT_EQ(mainWindow.Count(WM_DISABLE_MAIN_CONTROLS), 1);
        EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 0);
        platform::PostMessage(frame->Handle(), platform::WM_CLOSE);
        return true;
    }});
    // Blocks until the step has closed the frame, so the checks after it see the final state.
    app::RunRegistrationOverPage(page.Handle(), mainWindow.Handle());
    EXPECT_TRUE(opened);
    EXPECT_EQ(platform::FindWindow("注册"), 0u);
    EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 1);
    EXPECT_EQ(mainWindow.Count(WM_SWITCHUSER), 0);
}

TEST_F(RegisterFrameTest, TheLoginPagesRegisterLinkOpensItAndComesBack) {
    CLoginDlg login;
    login.SetPageName("login.htm");
    ASSERT_TRUE(login.Create(0));
    auto& loginPage = dynamic_cast<platform::FakePage&>(*login.GetPage());
    loginPage.FinishLoad();
    bool frameSeen = false;
    StepRunner steps({[&] {
        auto* frame = dynamic_cast<CRegisterDlg*>(platform::WindowFromHandle(platform::FindWindow("注册")));
        if (!frame || !frame->Page().GetPage()) return false;
        frameSeen = true;
        return ReturnToLogin(*frame)();
    }});
    // The click returns only when the registration frame has opened and closed again, so the step
    // must be waiting beforehand and no loop run is needed before the checks.
    ASSERT_TRUE(loginPage.ClickElement("REGISTER"));
    EXPECT_TRUE(frameSeen);
    EXPECT_EQ(platform::FindWindow("注册"), 0u) << "closed again";
}

}  // namespace
