// The main window's popup menu on a real display: shown at a point of the
// screen, chosen with the mouse or the keyboard, or dismissed.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Control.h"
#include "platform/PopupMenu.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"

namespace {

using namespace std::chrono_literals;
using platform::MenuItem;

// Screen coordinates. The menu point derived from it is (100 + 500 - 100, 100 + 19) = (500, 119).
constexpr platform::Rect kFrame{100, 100, 500, 320};
constexpr platform::Point kMenuAt{kFrame.x + kFrame.width - 100, kFrame.y + 19};  // under the menu part

// The order matters to the keyboard test: four selectable entries with the separator third, so the
// fourth Down lands on 1006.
const platform::PopupMenu kMainMenu = {
    MenuItem::Command(32792, "我的主页"), MenuItem::Command(32791, "我的班级"), MenuItem::Separator(),
    MenuItem::Command(32794, "切换用户"), MenuItem::Command(1006, "退出"),
};

class MainFrame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
    // Notes the command id and still hands the message to the base class, so the frame behaves as
    // it would without the recording.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == platform::WM_COMMAND) commands.push_back(w.Int());
        return CCommonDlg::OnMessage(msg, w, l);
    }
    std::vector<std::int64_t> commands;
};

class PopupMenuOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before Create, because OnInitDialog names this image as the frame's background.
        skin.WritePng("frame_bg.png", 8, 8, 0xFF2F6FDE);
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    // Shows the menu while the user, on a thread of their own, does what
    // the steps say once it is up; the chosen id, once what it posted has
    // been handled.
    unsigned TrackWhile(std::function<void()> user) {
        lexmora_test::PupilThread hand([user] {
            if (lexmora_test::UiWaitFor([] { return platform::gtk::MenuShown(); })) user();
        });
        const unsigned chosen = platform::TrackPopupMenu(
            kMainMenu, platform::TPM_CENTERALIGN | platform::TPM_RIGHTBUTTON, kMenuAt, frame.Handle());
        EXPECT_TRUE(hand.Join());
        EXPECT_TRUE(lexmora_test::HandlePostsSoFar());
        return chosen;
    }

    lexmora_test::TempSkin skin;
    MainFrame frame;
};

TEST_F(PopupMenuOnDisplay, AClickedItemPostsItsCommand) {
    const unsigned chosen = TrackWhile([] {
        const platform::Rect around{kMenuAt.x - 150, kMenuAt.y - 10, 300, 200};
        platform::Invoke([&] {
            EXPECT_TRUE(platform::gtk::WaitUntilMenuPainted(5s));
            platform::gtk::SaveScreenArea(around, (lexmora_test::ArtifactFolder() / "popup_menu.png").string());
        });
        lexmora_test::ClickAt(kMenuAt.x, kMenuAt.y + 15);  // the first item
    });
    EXPECT_EQ(chosen, 32792u);
    EXPECT_EQ(frame.commands, std::vector<std::int64_t>{32792});
}

TEST_F(PopupMenuOnDisplay, TheKeyboardChoosesPastTheSeparator) {
    const unsigned chosen = TrackWhile([] {
        lexmora_test::Xdotool({"key", "--delay", "80", "Down", "Down", "Down", "Down", "Return"});
    });
    EXPECT_EQ(chosen, 1006u) << "the fourth item is the one after the separator";
    EXPECT_EQ(frame.commands, std::vector<std::int64_t>{1006});
}

TEST_F(PopupMenuOnDisplay, EscOrAClickElsewhereDismissesIt) {
    // Zero stands for no choice. The click goes to (120, 300), inside the frame but far left of a
    // menu centred on x 500.
    EXPECT_EQ(TrackWhile([] { lexmora_test::Xdotool({"key", "Escape"}); }), 0u);
    EXPECT_EQ(TrackWhile([] { lexmora_test::ClickAt(kFrame.x + 20, kFrame.y + 200); }), 0u);
    EXPECT_TRUE(frame.commands.empty());
}

}  // namespace
