// The update window on a real display: a right click on its title bar
// opens its window menu, the about entry (by its access key) opens the about
// box over the window, and the box's OK button closes it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "ui/Dialog.h"
#include "updater/UpdaterDlg.h"
#include "updater/UpdaterWindow.h"

namespace {

using namespace std::chrono_literals;

// What the update window passes on to the dialog's logic.
class LogicRecorder : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        messages.push_back(msg);
        return 0;
    }
    std::vector<unsigned> messages;
};

class UpdaterWindowOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        window.SetLogic(logic.Handle());
        window.SetDlgItemText(updater::kIdStatus, "正在下载中...");
        window.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(window, 5s));
    }

    // Runs fn on the UI thread, which is busy in the menu's or the box's loop.
    static void OnUi(const std::function<void()>& fn) { platform::Invoke(fn); }

    LogicRecorder logic;
    updater::CUpdaterWindow window;
};

TEST_F(UpdaterWindowOnDisplay, TheTitleBarsMenuOpensTheAboutBox) {
    const auto top = platform::gtk::ScreenRectOf(window);
    const auto status = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
    ASSERT_TRUE(top && status);
    // The client area begins 14 pixels above the status line; the title bar is above it.
    const int clientTop = status->y - 14;
    ASSERT_GT(clientTop - top->y, 10) << "a title bar";
    const platform::Point title{top->x + 60, top->y + (clientTop - top->y) / 2};

    std::atomic<bool> done{false};
    bool aboutShown = false;
    bool windowDisabled = false;
    // The pupil, on a thread of their own while the window's loops run.
    std::thread pupil([&] {
        lexmora_test::PointerAt(title.x, title.y, {"click", "3"});
        std::this_thread::sleep_for(800ms);
        OnUi([&] {
            platform::gtk::SaveScreenArea({top->x, top->y, 320, 160},
                                          (lexmora_test::ArtifactFolder() / "updater-menu.png").string());
        });
        lexmora_test::Xdotool({"key", "a"});  // the about entry's access key
        CDialog* about = nullptr;
        for (int i = 0; i < 300 && !about; ++i) {
            std::this_thread::sleep_for(20ms);
            OnUi([&] {
                auto* box = dynamic_cast<CDialog*>(platform::WindowFromHandle(platform::FindWindow("关于 Updater")));
                if (box && box->IsWindowVisible()) about = box;
            });
        }
        if (!about) {
            done = true;
            return;
        }
        std::this_thread::sleep_for(600ms);
        std::optional<platform::Rect> ok;
        OnUi([&] {
            aboutShown = platform::gtk::SaveScreenshot(*about,
                                                       (lexmora_test::ArtifactFolder() / "updater-about.png").string());
            windowDisabled = !window.IsWindowEnabled();
            ok = platform::gtk::ScreenRectOfChild(*about->GetDlgItem(platform::IDOK));
        });
        if (ok) lexmora_test::ClickAt(ok->x + ok->width / 2, ok->y + ok->height / 2);
        done = true;
    });
    const bool closed = lexmora_test::WaitFor(
        [&] { return done && platform::FindWindow("关于 Updater") == 0; }, 20s);
    pupil.join();
    ASSERT_TRUE(closed) << "the about box opened and closed again";
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(windowDisabled) << "the box is modal over the update window";
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_TRUE(logic.messages.empty()) << "nothing reached the update's logic";
}

// The longest texts the window shows keep to their controls: the window
// neither grows nor clips them.
TEST_F(UpdaterWindowOnDisplay, TheLongestTextsFitWithoutMovingTheWindow) {
    const auto before = platform::gtk::ScreenRectOf(window);
    ASSERT_TRUE(before);
    window.SetDlgItemText(updater::kIdStatus, updater::kTextSomeMissing);
    window.SetDlgItemText(updater::kIdPercent, "100%");
    window.SetDlgItemText(updater::kIdFile, "setup.exe");
    window.SetDlgItemText(updater::kIdTime, "1234秒");
    window.SetDlgItemText(updater::kIdSize, "32661 Kb");
    window.SetDlgItemText(updater::kIdReceived, "32661Kb");
    window.SetDlgItemText(updater::kIdSpeed, "1234Kb/秒");
    window.GetDlgItem(updater::kIdProgressBar)->SetPos(100);
    window.SetDlgItemText(updater::kIdUpdateButton, updater::kButtonUpdate);
    platform::gtk::RunFor(400ms);
    const auto after = platform::gtk::ScreenRectOf(window);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
    const auto status = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->height, 17) << "one line in the status control";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(window, (lexmora_test::ArtifactFolder() / "updater-failed.png").string()));
}

TEST_F(UpdaterWindowOnDisplay, TheCloseBoxAsksTheLogic) {
    const auto top = platform::gtk::ScreenRectOf(window);
    const auto status = platform::gtk::ScreenRectOfChild(*window.GetDlgItem(updater::kIdStatus));
    ASSERT_TRUE(top && status);
    const int clientTop = status->y - 14;
    // The close box sits at the right end of the title bar.
    ASSERT_TRUE(lexmora_test::ClickAt(top->x + top->width - 20, top->y + (clientTop - top->y) / 2));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !logic.messages.empty(); }));
    EXPECT_EQ(logic.messages, std::vector<unsigned>{platform::WM_CLOSE});
    EXPECT_TRUE(window.IsWindowVisible()) << "the logic decides when the window goes";
}

}  // namespace
