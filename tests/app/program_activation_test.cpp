// A second start of the program asks the copy that runs to show its window:
// the window titled "Quorvel" (the login frame, later the main window)
// comes back when it was minimised, by its part or by the desktop, and
// comes to the front.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/LexmoraDlg.h"
#include "app/Login_Dlg.h"
#include "app/ProgramActivation.h"
#include "data/app/PathConfig.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "tests/app/login_fixture.h"
#include "tests/app/main_window_fixture.h"
#include "ui/FrameMessages.h"
#include "ui/SkinFolder.h"

namespace {

// How the pupil left the window before starting the program again.
enum class Left { Shown, MinimisedByPart, MinimisedByDesktop };

struct Case {
    const char* name;
    Left left;
};

constexpr Case kCases[] = {
    {"shown", Left::Shown},
    {"minimised by its part", Left::MinimisedByPart},
    {"minimised by the desktop", Left::MinimisedByDesktop},
};

void Leave(CCommonDlg& frame, Left left, platform::UiLoop& loop) {
    if (left == Left::MinimisedByPart) platform::PostMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kMinimizePart);
    if (left == Left::MinimisedByDesktop) {
        // What the display reports when the window manager minimises it.
        frame.NoteIconicByDisplay(true);
        platform::PostMessage(frame.Handle(), platform::WM_SIZE, static_cast<std::int64_t>(platform::SIZE_MINIMIZED));
    }
    loop.RunPending();
}

// The second start's request, as the listener passes it on; then what the frame does.
void ExpectComesBack(CCommonDlg& frame, Left left, platform::UiLoop& loop) {
    EXPECT_EQ(frame.IsIconic(), left != Left::Shown);
    platform::MessageWindow elsewhere;  // the pupil was in another window
    elsewhere.BringToFront();
    ASSERT_TRUE(app::ActivateProgramWindow());
    loop.RunPending();
    EXPECT_FALSE(frame.IsIconic()) << "restored";
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_EQ(platform::GetForegroundWindow(), frame.Handle()) << "brought to the front";
}

class LoginFrameActivation : public lexmora_test::LoginTest {};

TEST_F(LoginFrameActivation, TheLoginFrameComesBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CLogin_Dlg frame;
        frame.SetPageName("login.htm");
        ASSERT_TRUE(frame.Create(0));
        frame.ShowWindow(true);
        loop->RunPending();
        Leave(frame, c.left, *loop);
        ExpectComesBack(frame, c.left, *loop);
        EXPECT_FALSE(frame.IsMinimizedByPart()) << "the flag goes once it is restored";
    }
}

class MainWindowActivation : public ::testing::Test {
protected:
    platform::ScopedUiLoop loop;
    ui::ScopedSkinFolder skin{CPathConfig::GetInstance().GetSkinDir()};
    lexmora_test::TestPages pages;
    pages::ScopedMainWindowPages makers{pages.Makers()};
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(MainWindowActivation, TheMainWindowComesBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CLexmoraDlg main(MainWindowSession{{}, "guest-7", nullptr});
        ASSERT_TRUE(main.Create());
        main.ShowWindow(true);
        loop->RunPending();
        Leave(main, c.left, *loop);
        ExpectComesBack(main, c.left, *loop);
    }
}

// Closing, the window is hidden while its caches go to the service: a
// second start then shows nothing half closed.
TEST_F(MainWindowActivation, AClosingMainWindowStaysHidden) {
    CLexmoraDlg main(MainWindowSession{{}, "guest-7", nullptr});
    ASSERT_TRUE(main.Create());
    main.ShowWindow(true);
    loop->RunPending();
    platform::SendMessage(main.Handle(), WM_PNGBTN_DOWN, app::mainwindow::kMinIndex);  // minimised by its part
    platform::SendMessage(main.Handle(), platform::WM_CLOSE);
    ASSERT_TRUE(main.IsClosing());
    ASSERT_FALSE(main.IsWindowVisible());
    app::ActivateProgramWindow();
    loop->RunPending();
    EXPECT_FALSE(main.IsWindowVisible());
}

TEST(ProgramActivation, WithoutAWindowTheRequestIsNotTaken) {
    platform::ScopedUiLoop loop;
    EXPECT_FALSE(app::ActivateProgramWindow()) << "between the login frame and the main window";
    platform::MessageWindow other("Quorvel");
    loop->Shutdown();
    EXPECT_FALSE(app::ActivateProgramWindow()) << "once the program's loop has ended";
}

}  // namespace
