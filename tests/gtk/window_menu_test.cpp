// A skinned frame's window menu on a real display, as the pupil opens it:
// a right click on the frame's own background above its page, or Shift+F10
// while the frame has the keyboard; the about entry (its access key) opens
// the about box, and Enter closes the box again.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "ui/AboutDlg.h"
#include "ui/CommonDlg.h"

namespace {

using namespace std::chrono_literals;

constexpr platform::Rect kFrame{60, 60, 382, 290};
constexpr platform::Point kTitleArea{kFrame.x + 150, kFrame.y + 14};

// The login frame's look, with the program's real skin.
class Frame : public CCommonDlg {
public:
    Frame() : CCommonDlg(0, "Quorvel") {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("bg2.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
    void OnCancel() override { ++cancels; }
    std::atomic<int> cancels{0};
};

class WindowMenuOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    // Runs fn on the UI thread, busy in the menu's or the box's loop.
    template <typename T>
    static T OnUi(const std::function<T()>& fn) {
        T result{};
        platform::Invoke([&] { result = fn(); });
        return result;
    }
    // Waits on the pupil's thread until the UI thread finds the condition true.
    static bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (OnUi<bool>(done)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    static CDialog* AboutBox() {
        auto* box = dynamic_cast<CDialog*>(platform::WindowFromHandle(platform::FindWindow(CAboutDlg::kCaption)));
        return box && box->IsWindowVisible() ? box : nullptr;
    }

    // What the pupil does once the menu is open: the about entry, the box
    // read, Enter. Leaves the screenshots under the names given.
    struct Seen {
        bool menu = false;
        bool box = false;
        bool frameDisabled = false;
        bool closedByEnter = false;
    };
    Seen ChooseAboutAndPressEnter(const std::string& menuShot, const std::string& boxShot) {
        Seen seen;
        std::optional<platform::Rect> menu;
        seen.menu = Until([&] { return (menu = platform::gtk::ShownPopupMenu()).has_value(); });
        if (!seen.menu) return seen;
        OnUi<bool>([&] {
            const platform::Rect around{menu->x - 20, menu->y - 20, menu->width + 40, menu->height + 40};
            return platform::gtk::SaveScreenArea(around, (lexmora_test::ArtifactFolder() / menuShot).string());
        });
        lexmora_test::Xdotool({"key", "a"});  // the about entry's access key
        seen.box = Until([] {
            CDialog* box = AboutBox();
            return box && platform::gtk::IsDrawn(*box);
        });
        if (!seen.box) return seen;
        OnUi<bool>([&] {
            seen.frameDisabled = !frame.IsWindowEnabled();
            return platform::gtk::SaveScreenshot(*AboutBox(), (lexmora_test::ArtifactFolder() / boxShot).string());
        });
        lexmora_test::Xdotool({"key", "Return"});
        seen.closedByEnter = Until([] { return platform::FindWindow(CAboutDlg::kCaption) == 0; }, 5s);
        return seen;
    }

    // Runs the pupil's steps on a thread of their own while the UI loop
    // goes on (the menu and the box run nested loops of it).
    Seen WhilePupil(const std::function<Seen()>& pupil) {
        std::atomic<bool> done{false};
        Seen seen;
        std::thread hand([&] {
            seen = pupil();
            done = true;
            platform::UiLoop::Current().Wake();
        });
        lexmora_test::WaitFor([&] { return done.load(); }, 60s);
        hand.join();
        return seen;
    }

    Frame frame;
};

TEST_F(WindowMenuOnDisplay, ARightClickOnTheTitleAreaOpensTheMenuAndItsAboutBox) {
    const Seen seen = WhilePupil([&] {
        lexmora_test::PointerAt(kTitleArea.x, kTitleArea.y, {"click", "3"});
        return ChooseAboutAndPressEnter("window-menu.png", "about.png");
    });
    EXPECT_TRUE(seen.menu) << "the window menu opened";
    EXPECT_TRUE(seen.box) << "the about box opened";
    EXPECT_TRUE(seen.frameDisabled) << "modal over the frame";
    EXPECT_TRUE(seen.closedByEnter) << "Enter closed the box";
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_EQ(frame.cancels, 0);
}

TEST_F(WindowMenuOnDisplay, ShiftF10OpensTheSameMenuFromTheKeyboard) {
    const Seen seen = WhilePupil([&] {
        // Without a window manager the keys go to the window under the pointer.
        lexmora_test::PointerAt(kTitleArea.x, kTitleArea.y);
        lexmora_test::Xdotool({"key", "shift+F10"});
        return ChooseAboutAndPressEnter("window-menu-key.png", "about-key.png");
    });
    EXPECT_TRUE(seen.menu) << "the window menu opened";
    EXPECT_TRUE(seen.box) << "the about box opened";
    EXPECT_TRUE(seen.closedByEnter) << "Enter closed the box";
    EXPECT_TRUE(frame.IsWindowEnabled());
}

TEST_F(WindowMenuOnDisplay, ItsCloseEntryAsksTheFrameToClose) {
    WhilePupil([&] {
        Seen seen;
        lexmora_test::PointerAt(kTitleArea.x, kTitleArea.y, {"click", "3"});
        seen.menu = Until([] { return platform::gtk::ShownPopupMenu().has_value(); });
        if (seen.menu) lexmora_test::Xdotool({"key", "c"});
        Until([&] { return frame.cancels > 0; }, 5s);
        return seen;
    });
    EXPECT_EQ(frame.cancels, 1);
}

}  // namespace
