#include "ui/CommonDlg.h"

#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "platform/PopupMenu.h"
#include "platform/UiLoop.h"
#include "ui/AboutDlg.h"
#include "ui/FrameMessages.h"
#include "ui/SkinFolder.h"

CCommonDlg::CCommonDlg(platform::HWND parent, std::string title) : CDialog(parent, std::move(title)) {}

void CCommonDlg::SetBkImage(const std::string& name) {
    backgroundImage_ = ui::SkinFolder() + "img/" + name;
}

void CCommonDlg::SetTitleOrigin(int top, int left) {
    titleBox_.y = top;
    titleBox_.x = left;
}

// A missing background leaves the frame fully transparent at its size.
void CCommonDlg::DrawFrame(int x, int y, int cx, int cy) {
    platform::Image canvas(cx, cy);
    const platform::Image background = platform::Image::LoadPng(backgroundImage_);
    platform::DrawImageScaled(canvas, background, {0, 0, cx, cy});
    platform::TextStyle style;
    style.pointSize = titleFontSize_;
    style.colour = {255, 255, 255};
    style.wrap = false;
    platform::DrawTextInBox(canvas, title_, titleBox_, style);
    UpdateLayeredWindow(std::move(canvas));
    MoveWindow(x, y, cx, cy);
}

bool CCommonDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    imageFolder_ = ui::SkinFolder() + "img/";
    CenterWindow();
    return true;
}

platform::LRESULT CCommonDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == WM_PNGBTN_DOWN && wParam.Int() == kMinimizePart) {
        MinimizeWindow();
        return 0;
    }
    if (msg == WM_PNGBTN_DOWN && wParam.Int() == kClosePart) {
        OnCancel();
        return 0;
    }
    if (msg == platform::WM_SYSCOMMAND) {
        OnSysCommand(static_cast<unsigned>(wParam.Int()), lParam);
        return 0;
    }
    return CDialog::OnMessage(msg, wParam, lParam);
}

void CCommonDlg::ComeBackOnActivation(bool& minimised) {
    if (IsIconic() && minimised) {
        platform::PostMessage(Handle(), platform::WM_SYSCOMMAND, static_cast<std::int64_t>(platform::SC_RESTORE));
        minimised = false;
    }
    BringToFront();
}

// The menu opens where the click was, or at the frame's top-left corner when
// a key asked for it; the chosen entry comes back posted, as the system's
// window menu sends its commands.
void CCommonDlg::OnSysCommand(unsigned command, const platform::Param& lParam) {
    switch (command & 0xFFF0) {
    case platform::SC_MOUSEMENU:
    case platform::SC_KEYMENU: {
        if (!IsWindowEnabled()) break;  // a modal window (the about box) runs over it
        const platform::Point* at = lParam.As<platform::Point>();
        const platform::Rect frame = GetWindowRect();
        const unsigned chosen = platform::TrackPopupMenu(ui::WindowMenu(CAboutDlg::kMenuEntry), platform::TPM_RETURNCMD,
                                                         at ? *at : platform::Point{frame.x, frame.y}, Handle());
        if (chosen != 0) platform::PostMessage(Handle(), platform::WM_SYSCOMMAND, static_cast<std::int64_t>(chosen));
        break;
    }
    case ui::kAboutCommand: {
        CAboutDlg about(Handle());
        about.DoModal();
        break;
    }
    case platform::SC_CLOSE: platform::SendMessage(Handle(), platform::WM_CLOSE); break;
    case platform::SC_RESTORE: ShowWindow(true); break;
    default: break;
    }
}
