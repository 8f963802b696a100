// The update dialog's window without a display: its controls where the
// layout puts them, what the logic shows in them, and the button and the
// close reaching the logic.

#include "platform/Control.h"
#include "tests/updater/updater_fixture.h"
#include "updater/UpdaterWindow.h"

namespace updater_test {
namespace {

using platform::ControlKind;
using platform::Rect;
using platform::TextAlign;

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
    updater::CUpdaterWindow window;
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
                                {"已下载:", updater::kIdReceived},   {"速度:", updater::kIdSpeed}};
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
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param&) override {
        messages.emplace_back(msg, w.Int());
        return 0;
    }
    std::vector<std::pair<unsigned, std::int64_t>> messages;
};

TEST(UpdaterWindowInput, TheButtonAndTheCloseReachTheLogic) {
    platform::ScopedUiLoop loop;
    LogicRecorder logic;
    updater::CUpdaterWindow window;
    ASSERT_TRUE(window.Create());
    window.SetLogic(logic.Handle());
    window.ShowWindow(true);

    ASSERT_TRUE(window.GetDlgItem(updater::kIdUpdateButton)->Click());
    // The close box, and Esc (the dialog's Cancel).
    platform::PostMessage(window.Handle(), platform::WM_CLOSE);
    platform::PostMessage(window.Handle(), platform::WM_COMMAND, static_cast<std::int64_t>(platform::IDCANCEL));
    loop->RunPending();
    using Message = std::pair<unsigned, std::int64_t>;
    EXPECT_EQ(logic.messages, (std::vector<Message>{{updater::WM_COMMAND, updater::kIdUpdateButton},
                                                    {platform::WM_CLOSE, 0},
                                                    {platform::WM_CLOSE, 0}}));
    EXPECT_TRUE(window.IsWindowVisible()) << "the logic decides when the window goes";

    // A disabled button is not clicked.
    window.EnableControl(updater::kIdUpdateButton, false);
    EXPECT_FALSE(window.GetDlgItem(updater::kIdUpdateButton)->Click());
}

TEST(UpdaterWindowView, ShowsWhatTheLogicSets) {
    platform::ScopedUiLoop loop;
    updater::CUpdaterWindow window;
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
    updater::CUpdaterWindow window;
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
