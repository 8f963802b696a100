// The update dialog's window without a display: its controls where the
// layout puts them, what the logic shows in them, and the button and the
// close reaching the logic.

#include <atomic>
#include <thread>

#include "platform/Control.h"
#include "platform/PopupMenu.h"
#include "tests/updater/updater_fixture.h"
#include "updater/AboutDlg.h"
#include "updater/UpdaterWindow.h"

namespace updater_test {
namespace {

using platform::ControlKind;
using platform::Rect;
using platform::TextAlign;

// Runs the update window on a UI loop without a display and checks both directions of its link to
// the logic. Input goes from the window to the handle given to SetLogic: the button as WM_COMMAND
// with its id, and a close as WM_CLOSE. Output comes back through the UpdaterView calls, which
// change the controls. A recorder stands in for the logic in the input and menu tests, while the
// last test connects a real CUpdaterDlg and server. The loop has to exist before a window is
// created, and SetLogic has to come before input.
struct ControlCase {
    int id;
    ControlKind kind;
    Rect pixels;  // from the layout's dialog units, at 6 x 12 pixels per character
};

const ControlCase kControls[] = {
    {updater::kIdUpdateButton, ControlKind::Button, {152, 176, 66, 20}},
    {updater::kIdProgressBar, ControlKind::ProgressBar, {41, 51, 309, 23}},
    {updater::kIdStatus, ControlKind::Label, {41, 14, 305, 17}},
    {updater::kIdPercent, ControlKind::Label, {111, 84, 39, 12}},
    {updater::kIdFile, ControlKind::Label, {111, 105, 111, 18}},
    {updater::kIdTime, ControlKind::Label, {111, 126, 72, 14}},
    {updater::kIdSize, ControlKind::Label, {297, 105, 56, 15}},
    {updater::kIdReceived, ControlKind::Label, {297, 83, 96, 15}},
    {updater::kIdSpeed, ControlKind::Label, {297, 126, 63, 15}},
};

TEST(UpdaterWindowLayout, HasTheControlsAtTheirPlaces) {
    platform::ScopedUiLoop loop;
    updater::UpdaterWindow window;
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.GetWindowText(), "Quorvel自动更新");
    EXPECT_EQ(window.GetWindowRect().width, 399);
    EXPECT_EQ(window.GetWindowRect().height, 216);
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.id);
        const platform::ControlWindow* control = window.GetDlgItem(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Kind(), c.kind);
        EXPECT_EQ(control->GetWindowRect(), c.pixels);
        EXPECT_TRUE(control->IsWindowVisible());
    }
    EXPECT_EQ(window.GetDlgItemText(updater::kIdUpdateButton), "更新");
}

TEST(UpdaterWindowLayout, EachLabelEndsRightAlignedBeforeItsValue) {
    const DialogTemplate t = updater::UpdaterDialogTemplate();
    struct LabelCase {
        const char* text;
        int valueId;
    };
    const LabelCase labels[] = {{"下载进度:", updater::kIdPercent}, {"下载文件:", updater::kIdFile},
                                {"使用时间:", updater::kIdTime},    {"大小:", updater::kIdSize},
                                {"已下载:", updater::kIdReceived},  {"速度:", updater::kIdSpeed}};
    for (const LabelCase& label : labels) {
        SCOPED_TRACE(label.text);
        const auto found = std::find_if(t.controls.begin(), t.controls.end(),
                                        [&](const DialogControlTemplate& c) { return c.text == label.text; });
        const auto value = std::find_if(t.controls.begin(), t.controls.end(),
                                        [&](const DialogControlTemplate& c) { return c.id == label.valueId; });
        ASSERT_NE(found, t.controls.end());
        ASSERT_NE(value, t.controls.end());
        EXPECT_EQ(found->id, IDC_STATIC);
        EXPECT_EQ(found->align, TextAlign::Right);
        const int end = found->rect.x + found->rect.width;
        EXPECT_LE(end, value->rect.x);
        EXPECT_GE(end, value->rect.x - 4);
        // Nearly on the value's line (the labels sit a unit higher or lower at most).
        EXPECT_LE(std::abs(found->rect.y - value->rect.y), 2);
    }
}

// What the logic's window gets from the update window.
class LogicRecorder : public platform::MessageWindow {
public:
    // Keeps the message and its first parameter as a number, in order of arrival. The second
    // parameter is dropped, so these tests say nothing about it.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param&) override {
        messages.emplace_back(msg, w.Int());
        return 0;
    }
    std::vector<std::pair<unsigned, std::int64_t>> messages;
};

TEST(UpdaterWindowInput, TheButtonAndTheCloseReachTheLogic) {
    platform::ScopedUiLoop loop;
    LogicRecorder logic;
    updater::UpdaterWindow window;
    ASSERT_TRUE(window.Create());
    window.SetLogic(logic.Handle());
    window.ShowWindow(true);

    ASSERT_TRUE(window.GetDlgItem(updater::kIdUpdateButton)->Click());
    // The close box, and Esc (the dialog's Cancel).
    platform::PostMessage(window.Handle(), platform::WM_CLOSE);
    platform::PostMessage(window.Handle(), platform::WM_COMMAND, static_cast<std::int64_t>(platform::IDCANCEL));
    loop->RunPending();
    using Message = std::pair<unsigned, std::int64_t>;
    EXPECT_EQ(logic.messages,
              (std::vector<Message>{
                  {updater::WM_COMMAND, updater::kIdUpdateButton}, {platform::WM_CLOSE, 0}, {platform::WM_CLOSE, 0}}));
    EXPECT_TRUE(window.IsWindowVisible()) << "the logic decides when the window goes";

    // A disabled button is not clicked.
    window.EnableControl(updater::kIdUpdateButton, false);
    EXPECT_FALSE(window.GetDlgItem(updater::kIdUpdateButton)->Click());
}

class UpdaterWindowMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        window.SetLogic(logic.Handle());
        window.ShowWindow(true);
    }

    // A right click on the title bar at this screen point.
    void AskForTheMenu(platform::Point at) {
        // The point travels as the second parameter, and the menu must open exactly there.
        // RunPending handles the posted message before this helper returns.
        platform::PostMessage(window.Handle(), platform::WM_SYSCOMMAND,
                              static_cast<std::int64_t>(platform::SC_MOUSEMENU), platform::Param::Of(at));
        loop->RunPending();
    }

    platform::ScopedUiLoop loop;
    platform::ScopedPopupMenuRecorder menus;
    LogicRecorder logic;
    updater::UpdaterWindow window;
};

TEST_F(UpdaterWindowMenu, OffersCloseAndTheAboutEntryWhereTheClickWas) {
    // The answer has to be queued before the menu is asked for, because the menu opens and is
    // answered within AskForTheMenu. An empty choice stands for a menu that was dismissed.
    menus->QueueChoice(std::nullopt);
    AskForTheMenu({300, 210});
    ASSERT_EQ(menus->Requests().size(), 1u);
    const platform::PopupMenuRequest& request = menus->Requests()[0];
    EXPECT_EQ(request.at, (platform::Point{300, 210}));
    EXPECT_EQ(request.owner, window.Handle());
    // The About command is written as a number here, so a changed id is noticed; the next test
    // picks the entry through kAboutCommand.
    EXPECT_EQ(request.items, (platform::PopupMenu{platform::MenuItem::Command(platform::SC_CLOSE, "关闭(&C)"),
                                                  platform::MenuItem::Separator(),
                                                  platform::MenuItem::Command(0x10, "关于 Updater(&A)...")}));
    EXPECT_TRUE(logic.messages.empty()) << "dismissed: nothing happens";

    menus->QueueChoice(platform::SC_CLOSE);
    AskForTheMenu({300, 210});
    using Message = std::pair<unsigned, std::int64_t>;
    EXPECT_EQ(logic.messages, (std::vector<Message>{{platform::WM_CLOSE, 0}})) << "close asks the logic";
}

TEST_F(UpdaterWindowMenu, TheAboutEntryOpensTheAboutBoxOverTheWindow) {
    std::atomic<bool> seen{false};
    std::vector<std::string> texts;
    bool ownerDisabled = false;
    // The pupil reads the box and presses its OK button.
    std::thread pupil([&] {
        // At most 500 rounds of 10 ms, so about five seconds of waiting. If the box never shows,
        // the thread still ends and the check of seen reports it.
        for (int i = 0; i < 500 && !seen; ++i) {
            platform::Invoke([&] {
                auto* about = dynamic_cast<CDialog*>(platform::WindowFromHandle(platform::FindWindow("关于 Updater")));
                // The box may not be open yet; seen then stays false and the next round looks
                // again.
                if (!about || !about->IsWindowVisible()) return;
                texts = {about->GetWindowText(), about->GetDlgItemText(platform::IDOK)};
                // Read before the click, because closing the box enables the owner again, as the
                // checks after the join confirm.
                ownerDisabled = !window.IsWindowEnabled();
                about->GetDlgItem(platform::IDOK)->Click();
                seen = true;
            });
            std::this_thread::sleep_for(10ms);
        }
    });
    // The box is modal, so AskForTheMenu does not return until it is closed. That is why the pupil
    // has to be running already.
    menus->QueueChoice(updater::kAboutCommand);
    AskForTheMenu({300, 210});
    pupil.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(texts, (std::vector<std::string>{"关于 Updater", "确定"}));
    EXPECT_TRUE(ownerDisabled) << "the box is modal over the update window";
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_EQ(platform::FindWindow("关于 Updater"), 0u) << "the box is gone";
    EXPECT_TRUE(logic.messages.empty());
}

TEST(UpdaterWindowView, ShowsWhatTheLogicSets) {
    platform::ScopedUiLoop loop;
    updater::UpdaterWindow window;
    ASSERT_TRUE(window.Create());
    updater::UpdaterView& view = window;
    view.SetControlText(updater::kIdStatus, "正在下载中...");
    view.SetControlText(updater::kIdPercent, "48%");
    view.SetProgressRange(0, 100);
    view.SetProgressPos(48);
    view.EnableControl(updater::kIdUpdateButton, false);
    view.SetTitle("停止更新");
    EXPECT_EQ(window.GetDlgItemText(updater::kIdStatus), "正在下载中...");
    EXPECT_EQ(window.GetDlgItemText(updater::kIdPercent), "48%");
    EXPECT_EQ(window.GetDlgItem(updater::kIdProgressBar)->GetPos(), 48);
    EXPECT_FALSE(window.GetDlgItem(updater::kIdUpdateButton)->IsWindowEnabled());
    EXPECT_EQ(window.GetWindowText(), "停止更新");
}

// The dialog's logic on the window: the check runs, the button restarts it.
TEST_F(UpdaterTest, TheWindowShowsTheCheckAndItsButtonStartsItAgain) {
    updater::UpdaterWindow window;
    ASSERT_TRUE(window.Create());
    updater::CUpdaterDlg logic(window, Config());
    window.SetLogic(logic.Handle());
    window.ShowWindow(true);
    logic.OnInitDialog();
    const auto settled = [&] { return !logic.HasRunningThreads() && logic.TaskCount() == 0; };
    ASSERT_TRUE(RunUntil(settled));
    EXPECT_EQ(window.GetDlgItemText(updater::kIdStatus), "Quorvel1.2.0.0为最新版本 ，无需更新");
    EXPECT_EQ(window.GetDlgItemText(updater::kIdUpdateButton), "更新");

    ASSERT_TRUE(window.GetDlgItem(updater::kIdUpdateButton)->Click());
    ASSERT_TRUE(RunUntil([&] { return ListRequests() == 2 && settled(); }));
    EXPECT_EQ(window.GetDlgItemText(updater::kIdStatus), "Quorvel1.2.0.0为最新版本 ，无需更新");

    // The close box ends the logic's modal run; the window goes with the program.
    platform::PostMessage(window.Handle(), platform::WM_CLOSE);
    ASSERT_TRUE(RunUntil([&] { return logic.IsClosed(); }));
}

}  // namespace
}  // namespace updater_test
