/*
 * Composes a frame's look in an image, hands it to the window as layered content, and turns
 * presses of two parts into minimising and closing. The setters only store values that DrawFrame
 * reads, so a changed background or title shows at the next DrawFrame.
 */
#include "shell/CommonDlg.h"

#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "shell/SkinFolder.h"
#include "shell/WindowMessages.h"

CCommonDlg::CCommonDlg(platform::HWND parent, std::string title) : CDialog(parent, std::move(title)) {}

void CCommonDlg::SetBkImage(const std::string& name) {
    backgroundImage_ = shell::SkinFolder() + "img/" + name;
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
    // Drawn after the background, which would otherwise cover it.
    platform::DrawTextInBox(canvas, title_, titleBox_, style);
    // The canvas is moved away here and must not be used afterwards.
    UpdateLayeredWindow(std::move(canvas));
    // Replaces the centred position that OnInitDialog gave the frame.
    MoveWindow(x, y, cx, cy);
}

bool CCommonDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    imageFolder_ = shell::SkinFolder() + "img/";
    CenterWindow();
    return true;
}

platform::LRESULT CCommonDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == WM_PNGBTN_DOWN && wParam.Int() == kMinimizePart) {
        MinimizeWindow();
        // Returning here keeps the handled press from CDialog.
        return 0;
    }
    if (msg == WM_PNGBTN_DOWN && wParam.Int() == kClosePart) {
        OnCancel();
        return 0;
    }
    return CDialog::OnMessage(msg, wParam, lParam);
}
