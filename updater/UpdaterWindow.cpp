#include "updater/UpdaterWindow.h"

#include "platform/Control.h"
#include "platform/UiLoop.h"
#include "updater/AboutDlg.h"
#include "updater/UpdaterDlg.h"

namespace updater {

namespace {

using platform::ControlKind;
using platform::DialogUnitsToPixels;
using platform::TextAlign;

DialogControlTemplate Static(int id, int x, int y, int cx, int cy, std::string text = {},
                             TextAlign align = TextAlign::Left) {
    return {id, ControlKind::Label, std::move(text), DialogUnitsToPixels({x, y, cx, cy}), align};
}

// A label before its value: it starts where the layout puts it and ends two
// units before the value, right-aligned against it.
DialogControlTemplate LabelBefore(int x, int y, int valueX, std::string text) {
    // With x 22 and valueX 74 the width is 74 - 2 - 22 = 50, so the label ends at 72. valueX must
    // exceed x + 2, or no width is left.
    return Static(IDC_STATIC, x, y, valueX - 2 - x, 8, std::move(text), TextAlign::Right);
}

}  // namespace

DialogTemplate UpdaterDialogTemplate() {
    DialogTemplate t;
    t.caption = kDialogTitle;
    const platform::Rect size = DialogUnitsToPixels({0, 0, 266, 144});
    t.width = size.width;
    t.height = size.height;
    // Value labels start empty and are filled later by id. The captions share IDC_STATIC, so they
    // can't be addressed one by one.
    t.controls = {
        {kIdUpdateButton, ControlKind::Button, kButtonUpdate, DialogUnitsToPixels({101, 117, 44, 13})},
        {kIdProgressBar, ControlKind::ProgressBar, "", DialogUnitsToPixels({27, 34, 206, 15})},
        Static(kIdStatus, 27, 9, 203, 11),
        Static(kIdPercent, 74, 56, 26, 8),
        Static(kIdFile, 74, 70, 74, 12),
        Static(kIdTime, 74, 84, 48, 9),
        Static(kIdSize, 198, 70, 37, 10),
        Static(kIdReceived, 198, 55, 64, 10),
        Static(kIdSpeed, 198, 84, 42, 10),
        LabelBefore(22, 56, 74, "下载进度:"),
        LabelBefore(22, 70, 74, "下载文件:"),
        LabelBefore(26, 84, 74, "使用时间:"),
        LabelBefore(173, 70, 198, "大小:"),
        LabelBefore(161, 55, 198, "已下载:"),
        LabelBefore(167, 84, 198, "速度:"),
    };
    return t;
}

platform::PopupMenu UpdaterWindowMenu() {
    return ui::WindowMenu(kAboutEntry);
}

UpdaterWindow::UpdaterWindow() : CDialog(0, kDialogTitle) {
    SetTemplate(UpdaterDialogTemplate());
}

void UpdaterWindow::SetControlText(int id, const std::string& text) {
    SetDlgItemText(id, text);
}

void UpdaterWindow::EnableControl(int id, bool enabled) {
    if (platform::ControlWindow* control = GetDlgItem(id)) control->EnableWindow(enabled);
}

void UpdaterWindow::SetProgressRange(int low, int high) {
    if (platform::ControlWindow* bar = GetDlgItem(kIdProgressBar)) bar->SetRange(low, high);
}

void UpdaterWindow::SetProgressPos(int position) {
    if (platform::ControlWindow* bar = GetDlgItem(kIdProgressBar)) bar->SetPos(position);
}

void UpdaterWindow::SetTitle(const std::string& title) {
    SetWindowText(title);
}

platform::LRESULT UpdaterWindow::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == platform::WM_COMMAND && (wParam.Int() & 0xFFFF) == kIdUpdateButton) {
        platform::SendMessage(logic_, WM_COMMAND, static_cast<std::int64_t>(kIdUpdateButton));
        return 0;
    }
    if (msg == platform::WM_SYSCOMMAND) {
        OnSysCommand(static_cast<unsigned>(wParam.Int()), lParam);
        return 0;
    }
    return CDialog::OnMessage(msg, wParam, lParam);
}

void UpdaterWindow::OnSysCommand(unsigned command, const platform::Param& lParam) {
    switch (command & 0xFFF0) {
    case platform::SC_MOUSEMENU: {
        const platform::Point* at = lParam.As<platform::Point>();
        const unsigned chosen = platform::TrackPopupMenu(
            UpdaterWindowMenu(), platform::TPM_RETURNCMD,
            at ? *at : platform::Point{GetWindowRect().x, GetWindowRect().y}, Handle());
        if (chosen != 0) OnSysCommand(chosen, {});
        break;
    }
    case kAboutCommand: {
        CAboutDlg about(Handle());
        about.DoModal();
        break;
    }
    case platform::SC_CLOSE: OnCancel(); break;
    default: break;
    }
}

void UpdaterWindow::OnCancel() {
    platform::SendMessage(logic_, platform::WM_CLOSE);
}

}  // namespace updater
