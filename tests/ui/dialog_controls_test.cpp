// Plain dialogs with native controls: the download progress window, the
// updater's window and an About box, headless.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/Display.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/CommonDlg.h"
#include "ui/Dialog.h"

namespace {

using platform::ControlKind;
using platform::Rect;

// Checks a dialog's controls, its modal result and the display calls it causes. For a modal test,
// OnInitDialog posts WM_PLAY and the dialog's OnMessage acts on it once messages are being
// dispatched, so a test can click a button while DoModal still holds its caller. The click comes
// back to the dialog as WM_COMMAND with the button's id, and handling that id ends the run. The
// last test swaps in a display that logs calls instead of making peers, then puts the former one
// back.
constexpr unsigned WM_PLAY = platform::WM_USER + 900;  // runs the test's script inside the modal run

DialogTemplate ProgressTemplate() {
    DialogTemplate t;
    t.caption = "正在下载教材...";
    const Rect size = platform::DialogUnitsToPixels({0, 0, 243, 73});
    t.width = size.width;
    t.height = size.height;
    // Controls are created in this order, and the display log test at the end expects exactly that
    // order.
    t.controls = {
        {1013, ControlKind::ProgressBar, "", platform::DialogUnitsToPixels({14, 14, 215, 14})},
        {1014, ControlKind::Label, "0%", platform::DialogUnitsToPixels({14, 34, 40, 10})},
        {1010, ControlKind::Button, "取消", platform::DialogUnitsToPixels({96, 50, 50, 14})},
        {IDC_STATIC, ControlKind::Label, "下载进度:", platform::DialogUnitsToPixels({60, 34, 40, 10}),
         platform::TextAlign::Right},
    };
    return t;
}

// A progress window as the textbook choice runs it: the bar follows the
// download; the button ends it with Cancel.
class ProgressDialog : public CDialog {
public:
    explicit ProgressDialog(platform::HWND parent = 0) : CDialog(parent) { SetTemplate(ProgressTemplate()); }

    bool OnInitDialog() override {
        // Copied during the set-up, so a test can show that the controls and the window's final
        // place exist before OnInitDialog runs.
        seenAtInit = GetDlgItemText(1014);
        initRect = GetWindowRect();
        // Posted rather than run here, so that the script starts only after the set-up has
        // returned. Without a script nothing is posted, because calling an empty std::function
        // throws.
        if (script) platform::PostMessage(Handle(), WM_PLAY);
        return true;
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == WM_PLAY) {
            script(*this);
            return 0;
        }
        if (msg == platform::WM_COMMAND) {
            commands.push_back(static_cast<int>(w.Int()));
            // The button has an id of its own, so it is mapped here: DoModal returns IDCANCEL, not
            // 1010. The message still goes on to the base class afterwards.
            if (w.Int() == 1010) EndDialog(platform::IDCANCEL);
        }
        return CDialog::OnMessage(msg, w, l);
    }
    // Needs a created window: GetDlgItem gives null before Create and after DestroyWindow, and its
    // result is used unchecked here. For 35 the bar stands at 35 and the label reads "35%".
    void ShowProgress(int percent) {
        GetDlgItem(1013)->SetPos(percent);
        SetDlgItemText(1014, std::to_string(percent) + "%");
    }

    // Optional, but it must be set before the dialog is created, since OnInitDialog looks at it
    // once.
    std::function<void(ProgressDialog&)> script;
    std::string seenAtInit;
    Rect initRect;
    // The id of each WM_COMMAND in order of arrival, also of those the dialog does not act on.
    std::vector<int> commands;
};

class DialogControlsTest : public ::testing::Test {
protected:
    // A fixture member is built before the test body and destroyed after it, so the loop outlives
    // the dialogs declared in a test.
    platform::ScopedUiLoop loop;
};

TEST_F(DialogControlsTest, ControlsAreThereByIdBeforeTheSetUp) {
    ProgressDialog dialog;
    EXPECT_EQ(dialog.GetDlgItem(1013), nullptr) << "no window yet";
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.seenAtInit, "0%");
    EXPECT_EQ(dialog.GetWindowText(), "正在下载教材...");
    const Rect area = platform::CurrentDisplay().WorkArea();
    // Integer division drops an odd pixel: on a work area 800 wide the left edge would be (800 -
    // 365) / 2 = 217.
    EXPECT_EQ(dialog.initRect, (Rect{(area.width - 365) / 2, (area.height - 110) / 2, 365, 110})) << "centred";

    struct Case {
        int id;
        ControlKind kind;
        std::string text;
        Rect rect;
    };
    // These rectangles count from the dialog's corner, not the screen's: 14 units give 21 although
    // the dialog is centred. The bar's 215 units make 322.5, rounded up to 323.
    const std::vector<Case> cases = {
        {1013, ControlKind::ProgressBar, "", {21, 21, 323, 21}},
        {1014, ControlKind::Label, "0%", {21, 51, 60, 15}},
        {1010, ControlKind::Button, "取消", {144, 75, 75, 21}},
    };
    for (const Case& c : cases) {
        platform::ControlWindow* control = dialog.GetDlgItem(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->Kind(), c.kind) << c.id;
        EXPECT_EQ(control->GetWindowText(), c.text) << c.id;
        EXPECT_EQ(control->GetWindowRect(), c.rect) << c.id;
        EXPECT_TRUE(control->IsWindowVisible()) << c.id;
        EXPECT_EQ(control->Dialog(), dialog.Handle()) << c.id;
    }
    EXPECT_EQ(dialog.GetDlgItem(IDC_STATIC)->Align(), platform::TextAlign::Right);
    // An id that the template lacks is no error: the lookup gives null, setting a text gives false
    // and reading one gives an empty string.
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
    EXPECT_FALSE(dialog.SetDlgItemText(4242, "x"));
    EXPECT_EQ(dialog.GetDlgItemText(4242), "");

    dialog.GetDlgItem(1010)->EnableWindow(false);
    dialog.GetDlgItem(1014)->ShowWindow(false);
    EXPECT_FALSE(dialog.GetDlgItem(1010)->IsWindowEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(1014)->IsWindowVisible());

    dialog.DestroyWindow();
    EXPECT_EQ(dialog.GetDlgItem(1013), nullptr) << "the controls went with the window";
}

TEST_F(DialogControlsTest, TheModalRunFollowsTheDownloadAndItsButtonCancels) {
    ProgressDialog dialog;
    std::vector<std::string> texts;
    std::vector<int> positions;
    // The lambda refers to the two vectors above; it runs within DoModal, while they still exist.
    dialog.script = [&](ProgressDialog& d) {
        for (int percent : {0, 35, 100}) {
            d.ShowProgress(percent);
            texts.push_back(d.GetDlgItemText(1014));
            positions.push_back(d.GetDlgItem(1013)->GetPos());
        }
        // The click has to come last, as it ends the modal run that DoModal is waiting on.
        EXPECT_TRUE(d.GetDlgItem(1010)->Click());
    };
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(texts, (std::vector<std::string>{"0%", "35%", "100%"}));
    EXPECT_EQ(positions, (std::vector<int>{0, 35, 100}));
    EXPECT_EQ(dialog.commands, (std::vector<int>{1010}));
    EXPECT_FALSE(dialog.IsCreated());
}

// The About box's "确定" and the usual Cancel end a dialog by themselves.
TEST_F(DialogControlsTest, OkAndCancelButtonsEndTheDialogWithTheirIds) {
    for (int id : {platform::IDOK, platform::IDCANCEL}) {
        // A local class cannot use the loop's variable, so the id comes in through the
        // constructor. This class never calls EndDialog, so the result has to come from CDialog's
        // own handling of the id.
        class AboutBox : public CDialog {
        public:
            explicit AboutBox(int button) {
                SetTemplate({"关于 Updater",
                             240,
                             120,
                             {{IDC_STATIC, ControlKind::Label, "Updater 1.0 版", {60, 20, 160, 16}},
                              {button, ControlKind::Button, "确定", {170, 80, 60, 24}}}});
                button_ = button;
            }
            bool OnInitDialog() override {
                platform::PostMessage(Handle(), WM_PLAY);
                return true;
            }
            platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
                if (msg == WM_PLAY) GetDlgItem(button_)->Click();
                return CDialog::OnMessage(msg, w, l);
            }
            int button_;
        } about(id);
        EXPECT_EQ(about.DoModal(), id);
    }
}

// Which display calls a dialog makes, and that it stays above its owner.
class RecordingDisplay final : public platform::Display {
public:
    bool IsHeadless() const override { return true; }
    Rect WorkArea() const override { return {0, 0, 800, 600}; }
    std::unique_ptr<platform::WindowPeer> CreateToplevel(platform::MessageWindow& window) override {
        log.push_back("toplevel " + window.GetWindowText());
        return nullptr;
    }
    std::unique_ptr<platform::WindowPeer> CreateChild(platform::MessageWindow&, platform::MessageWindow&) override {
        return nullptr;
    }
    std::unique_ptr<platform::Page> CreatePage(platform::MessageWindow&, platform::MessageWindow*,
                                               const platform::PageAccess& access) override {
        return std::make_unique<platform::FakePage>(access);
    }
    std::unique_ptr<platform::WindowPeer> CreateDialogFrame(platform::MessageWindow& window) override {
        log.push_back("dialog frame " + window.GetWindowText());
        return nullptr;
    }
    std::unique_ptr<platform::ControlPeer> CreateControl(platform::ControlWindow& control,
                                                         platform::MessageWindow& dialog) override {
        // The dialog's handle is part of the entry, so the test can tell which window the control
        // was made in.
        log.push_back("control " + std::to_string(control.Id()) + " in " + std::to_string(dialog.Handle()));
        return nullptr;
    }
    std::vector<std::string> log;
};

TEST_F(DialogControlsTest, APlainDialogGetsADialogFrameAndStaysAboveItsOwner) {
    auto display = std::make_shared<RecordingDisplay>();
    // The inner block below destroys both windows while the recording display is still installed;
    // only then is the former one restored.
    auto previous = platform::InstallDisplay(display);
    {
        CCommonDlg frame(0, "下载教材");
        frame.Create();
        // Declared after its owner and therefore destroyed before it.
        ProgressDialog progress(frame.Handle());
        // Set before Create, so the frame is logged as "progress" and not with the template's
        // caption.
        progress.SetWindowText("progress");
        progress.Create();
        const std::string in = " in " + std::to_string(progress.Handle());
        EXPECT_EQ(display->log,
                  (std::vector<std::string>{"toplevel 下载教材", "dialog frame progress", "control 1013" + in,
                                            "control 1014" + in, "control 1010" + in, "control -1" + in}));
        EXPECT_EQ(progress.GetOwnerWindow(), frame.Handle());
        EXPECT_EQ(frame.GetOwnerWindow(), 0u) << "no parent, no owner";
    }
    platform::InstallDisplay(previous);
}

}  // namespace
