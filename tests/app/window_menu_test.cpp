// The skinned frames' window menu headless: where it opens (the click's
// point, or the frame's corner for a key), what it holds, and what its
// entries do: close asks the frame to close, the about entry opens the
// program's about box modally over the frame.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/LexmoraDlg.h"
#include "app/Login_Dlg.h"
#include "data/app/PathConfig.h"
#include "data/app/Version.h"
#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/UiLoop.h"
#include "tests/app/login_fixture.h"
#include "tests/app/main_window_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/AboutDlg.h"
#include "ui/CommonDlg.h"
#include "ui/SkinFolder.h"

namespace {

using platform::MenuItem;

constexpr platform::Rect kFrame{40, 30, 300, 200};

class Frame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
    void OnCancel() override {
        ++cancels;
        CCommonDlg::OnCancel();
    }
    int cancels = 0;
};

// Runs a step once a visible window of the title exists, inside whatever
// loop is running then (the about box's own); gives up after a few hundred looks.
class WhenShown : public platform::MessageWindow {
public:
    static constexpr unsigned kLook = platform::WM_USER + 978;

    WhenShown(std::string title, std::function<void(CDialog&)> step)
        : title_(std::move(title)), step_(std::move(step)) {
        platform::PostMessage(Handle(), kLook);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg != kLook || done) return 0;
        auto* box = dynamic_cast<CDialog*>(platform::WindowFromHandle(platform::FindWindow(title_)));
        if (box && box->IsWindowVisible()) {
            done = true;
            step_(*box);
        } else if (++looks_ < 500) {
            platform::PostMessage(Handle(), kLook);
        }
        return 0;
    }
    bool done = false;

private:
    std::string title_;
    std::function<void(CDialog&)> step_;
    int looks_ = 0;
};

class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin.WritePng("frame_bg.png", 8, 8, 0xFF2F6FDE);
        skin.WritePng("lexmora.png", 48, 48, kIcon);
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
    }

    void Ask(unsigned command, std::optional<platform::Point> at = std::nullopt) {
        platform::PostMessage(frame.Handle(), platform::WM_SYSCOMMAND, static_cast<std::int64_t>(command),
                              at ? platform::Param::Of(*at) : platform::Param());
        loop->RunPending();
    }

    static constexpr std::uint32_t kIcon = 0xFF2F6FDE;
    platform::ScopedUiLoop loop;
    platform::ScopedPopupMenuRecorder menus;
    lexmora_test::TempSkin skin;
    Frame frame;
};

TEST_F(WindowMenuTest, OpensWhereTheClickWasOrAtTheCornerForAKey) {
    const platform::PopupMenu expected = {MenuItem::Command(platform::SC_CLOSE, "关闭(&C)"), MenuItem::Separator(),
                                          MenuItem::Command(0x10, "关于 Lexmora(&A)...")};
    Ask(platform::SC_MOUSEMENU, platform::Point{120, 45});
    Ask(platform::SC_KEYMENU);
    ASSERT_EQ(menus->Requests().size(), 2u);
    EXPECT_EQ(menus->Requests()[0].items, expected);
    EXPECT_EQ(menus->Requests()[0].at, (platform::Point{120, 45}));
    EXPECT_EQ(menus->Requests()[0].owner, frame.Handle());
    EXPECT_EQ(menus->Requests()[1].items, expected);
    EXPECT_EQ(menus->Requests()[1].at, (platform::Point{kFrame.x, kFrame.y}));
    EXPECT_EQ(frame.cancels, 0) << "dismissed: nothing happens";
    EXPECT_TRUE(frame.IsWindowVisible());
}

TEST_F(WindowMenuTest, AFrameUnderAModalWindowOpensNoMenu) {
    frame.EnableWindow(false);
    Ask(platform::SC_MOUSEMENU, platform::Point{120, 45});
    Ask(platform::SC_KEYMENU);
    EXPECT_TRUE(menus->Requests().empty());
}

TEST_F(WindowMenuTest, CloseAsksTheFrameToClose) {
    menus->QueueChoice(platform::SC_CLOSE);
    Ask(platform::SC_MOUSEMENU, platform::Point{120, 45});
    EXPECT_EQ(frame.cancels, 1);
}

// A control of the box that shows this text, or null.
const platform::ControlWindow* LabelOf(const CDialog& box, const std::string& text) {
    auto* label = dynamic_cast<platform::ControlWindow*>(platform::WindowFromHandle(platform::FindWindow(text)));
    return label && label->Dialog() == box.Handle() && label->Kind() == platform::ControlKind::Label ? label : nullptr;
}

// The box: the caption, the program's icon, its name and version, "确定";
// modal over the frame, ended by its button (Enter presses it, as it has
// the keyboard) or by Esc.
TEST_F(WindowMenuTest, TheAboutEntryOpensTheAboutBoxOverTheFrame) {
    for (const std::int64_t ending : {platform::IDOK, platform::IDCANCEL}) {
        SCOPED_TRACE(ending);
        std::vector<std::string> texts;
        bool versionShown = false;
        std::uint32_t picture = 0;
        bool frameDisabled = false;
        WhenShown pupil("关于 Lexmora", [&](CDialog& box) {
            texts = {box.GetWindowText(), box.GetDlgItemText(platform::IDOK)};
            versionShown = LabelOf(box, "Lexmora " + GetAppVersion() + " 版") != nullptr;
            if (const platform::ControlWindow* icon = box.GetDlgItem(ui::kAboutIconId)) {
                if (icon->Kind() == platform::ControlKind::Picture) picture = icon->GetLayeredContent().PixelAt(5, 5);
            }
            frameDisabled = !frame.IsWindowEnabled();
            if (ending == platform::IDOK) {
                box.GetDlgItem(platform::IDOK)->Click();
            } else {
                platform::PostMessage(box.Handle(), platform::WM_COMMAND, ending);
            }
        });
        menus->QueueChoice(ui::kAboutCommand);
        Ask(platform::SC_MOUSEMENU, platform::Point{120, 45});
        ASSERT_TRUE(pupil.done) << "the box showed";
        EXPECT_EQ(texts, (std::vector<std::string>{"关于 Lexmora", "确定"}));
        EXPECT_TRUE(versionShown) << "the program's version";
        EXPECT_EQ(picture, kIcon) << "the program's icon";
        EXPECT_TRUE(frameDisabled) << "modal over the frame";
        EXPECT_TRUE(frame.IsWindowEnabled());
        EXPECT_EQ(platform::FindWindow("关于 Lexmora"), 0u) << "the box is gone";
        EXPECT_EQ(frame.cancels, 0) << "the frame stays";
    }
}

// The updater's box is laid out the same way, with its own lines.
TEST(AboutBoxTemplateTest, TheIconThenTheLinesOneUnderTheOtherThenOk) {
    const DialogTemplate t = ui::AboutBoxTemplate("关于 X", {"X 1.0 版", "second"});
    EXPECT_EQ(t.caption, "关于 X");
    ASSERT_EQ(t.controls.size(), 4u);
    EXPECT_EQ(t.controls[0].kind, platform::ControlKind::Picture);
    EXPECT_EQ(t.controls[1].text, "X 1.0 版");
    EXPECT_EQ(t.controls[2].text, "second");
    EXPECT_GT(t.controls[1].rect.x, t.controls[0].rect.x + t.controls[0].rect.width) << "beside the icon";
    EXPECT_GT(t.controls[2].rect.y, t.controls[1].rect.y + t.controls[1].rect.height) << "one under the other";
    EXPECT_EQ(t.controls[3].id, static_cast<int>(platform::IDOK));
    EXPECT_EQ(t.controls[3].text, "确定");
    for (const DialogControlTemplate& c : t.controls) {
        EXPECT_LE(c.rect.x + c.rect.width, t.width);
        EXPECT_LE(c.rect.y + c.rect.height, t.height);
    }
}

// The about box opens from the window menu of a frame and closes with its
// button: true when it showed over the frame, modal, and is gone again.
bool AboutOpensOver(CDialog& frame, platform::ScopedPopupMenuRecorder& menus, platform::UiLoop& loop) {
    bool modal = false;
    WhenShown pupil(CAboutDlg::kCaption, [&](CDialog& box) {
        modal = !frame.IsWindowEnabled();
        box.GetDlgItem(platform::IDOK)->Click();
    });
    menus->QueueChoice(ui::kAboutCommand);
    const platform::Rect at = frame.GetWindowRect();
    platform::PostMessage(frame.Handle(), platform::WM_SYSCOMMAND, static_cast<std::int64_t>(platform::SC_MOUSEMENU),
                          platform::Param::Of(platform::Point{at.x + 100, at.y + 10}));
    loop.RunPending();
    return pupil.done && modal && frame.IsWindowEnabled() && frame.IsWindowVisible() &&
           platform::FindWindow(CAboutDlg::kCaption) == 0;
}

class LoginFrameMenuTest : public lexmora_test::LoginTest {};

TEST_F(LoginFrameMenuTest, TheAboutEntryOpensTheBoxOverTheLoginFrame) {
    platform::ScopedPopupMenuRecorder menus;
    CLogin_Dlg frame;
    frame.SetPageName("login.htm");
    ASSERT_TRUE(frame.Create(0));
    frame.ShowWindow(true);
    loop->RunPending();
    EXPECT_TRUE(AboutOpensOver(frame, menus, *loop));
}

TEST(MainWindowMenuTest, TheAboutEntryOpensTheBoxOverTheMainWindow) {
    platform::ScopedUiLoop loop;
    ui::ScopedSkinFolder skin{CPathConfig::GetInstance().GetSkinDir()};
    lexmora_test::TestPages pages;
    pages::ScopedMainWindowPages makers{pages.Makers()};
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedPopupMenuRecorder menus;
    CLexmoraDlg main(MainWindowSession{{}, "guest-7", nullptr});
    ASSERT_TRUE(main.Create());
    main.ShowWindow(true);
    loop->RunPending();
    EXPECT_TRUE(AboutOpensOver(main, menus, *loop));
}

}  // namespace
