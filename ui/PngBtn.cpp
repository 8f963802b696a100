#include "ui/PngBtn.h"

#include <algorithm>

#include "platform/InputMessages.h"
#include "ui/FrameMessages.h"

namespace {

std::uint8_t ColourByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

void CPngBtn::SetTextColor(int red, int green, int blue) {
    textColour_ = {ColourByte(red), ColourByte(green), ColourByte(blue)};
}

void CPngBtn::SetPressed() {
    DrawImageText(pressedImage_);
    pressed_ = true;
}

void CPngBtn::Reset() {
    DrawImageText(normalImage_);
    pressed_ = false;
}

void CPngBtn::CreateOnDisplay(platform::Display& display) {
    platform::MessageWindow* frame = ParentFrame();
    if (frame) AttachPeer(display.CreateChild(*this, *frame));
    DrawImageText(normalImage_);
}

platform::LRESULT CPngBtn::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case platform::WM_MOUSEMOVE:
    case platform::WM_MOUSEHOVER:
        if (!pressed_) DrawImageText(hoverImage_);
        return 0;
    case platform::WM_MOUSELEAVE:
        if (!pressed_) DrawImageText(normalImage_);
        return 0;
    case platform::WM_LBUTTONDOWN: DrawImageText(pressedImage_); return 0;
    case platform::WM_LBUTTONUP:
        pressed_ = true;
        DrawImageText(hoverImage_);
        platform::PostMessage(GetParent(), WM_PNGBTN_DOWN, index_, 0);
        return 0;
    case platform::WM_SETCURSOR:
        if (index_ == handCursorIndex_) SetCursor(platform::Cursor::Hand);
        return 1;  // handled either way: the cursor is otherwise left as it is
    default: return CDialog::OnMessage(msg, wParam, lParam);
    }
}

// The image (empty when the file is missing or unreadable) with the text on
// it becomes the part's whole look and size; the position stays.
void CPngBtn::DrawImageText(const std::string& path) {
    if (path.empty() || !IsCreated()) return;
    platform::Image image = platform::Image::LoadPng(path);
    platform::TextStyle style;
    style.pointSize = fontSize_;
    style.colour = textColour_;
    style.wrap = true;
    platform::DrawTextInBox(image, text_, {kTextLeft, kTextTop, textWidth_, kTextHeight}, style);
    const platform::Rect rect = GetWindowRect();
    MoveWindow(rect.x, rect.y, image.Width(), image.Height());
    UpdateLayeredWindow(std::move(image));
}
