#include "ui/AboutDlg.h"

#include <utility>

#include "data/app/Version.h"
#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace ui {

platform::PopupMenu WindowMenu(const std::string& aboutEntry) {
    return {platform::MenuItem::Command(platform::SC_CLOSE, "关闭(&C)"), platform::MenuItem::Separator(),
            platform::MenuItem::Command(kAboutCommand, aboutEntry)};
}

// Laid out in dialog units as a class library's about box is: the icon at
// (11, 14), the lines from (40, 10) 15 units apart, the button at the top right.
DialogTemplate AboutBoxTemplate(const std::string& caption, const std::vector<std::string>& lines) {
    using platform::ControlKind;
    using platform::DialogUnitsToPixels;
    DialogTemplate t;
    t.caption = caption;
    const platform::Rect size = DialogUnitsToPixels({0, 0, 235, 55});
    t.width = size.width;
    t.height = size.height;
    t.controls.push_back({kAboutIconId, ControlKind::Picture, "", {17, 21, 32, 32}});
    int y = 10;
    for (const std::string& line : lines) {
        t.controls.push_back({IDC_STATIC, ControlKind::Label, line, DialogUnitsToPixels({40, y, 130, 8})});
        y += 15;
    }
    t.controls.push_back(
        {static_cast<int>(platform::IDOK), ControlKind::Button, "确定", DialogUnitsToPixels({178, 7, 50, 16})});
    return t;
}

}  // namespace ui

namespace {

// Posted to itself as the box sets up, handled once it shows.
constexpr unsigned kComeToFront = platform::WM_USER + 0x7F0;

}  // namespace

AboutBox::AboutBox(platform::HWND parent, DialogTemplate dialogTemplate) : CDialog(parent) {
    SetTemplate(std::move(dialogTemplate));
}

bool AboutBox::OnInitDialog() {
    CDialog::OnInitDialog();
    platform::PostMessage(Handle(), kComeToFront);
    return true;
}

platform::LRESULT AboutBox::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == kComeToFront) {
        BringToFront();
        return 0;
    }
    return CDialog::OnMessage(msg, wParam, lParam);
}

CAboutDlg::CAboutDlg(platform::HWND parent) : AboutBox(parent, ui::AboutBoxTemplate(kCaption, {VersionLine()})) {}

std::string CAboutDlg::VersionLine() {
    return "Lexmora " + GetAppVersion() + " 版";
}
