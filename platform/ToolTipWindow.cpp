/*
 * Draws and times a tip from the mouse events its owner relays. The first move over the tool
 * starts the show timer; when that fires, the tip is drawn, placed by the pointer and given a pop
 * timer, which later moves restart. The flag onTool_ stays set after the pop timer has hidden the
 * tip, so further moves do nothing until Pop or RelayButton clears it.
 */
#include "platform/ToolTipWindow.h"

#include <algorithm>

#include "platform/Display.h"
#include "platform/ImagePainter.h"
#include "platform/UiLoop.h"

namespace platform {
namespace {

// The skin's tips: 12 px white text on the dark ground, rounded corners.
constexpr std::uint32_t kGround = 0xFF1F2933;
constexpr int kPaddingX = 8;
constexpr int kPaddingY = 4;
constexpr int kCornerRadius = 4;

TextStyle TipStyle() {
    TextStyle style;
    style.family = "WenQuanYi Zen Hei,Noto Sans CJK SC,sans-serif";
    style.pixelSize = 12;
    style.colour = {255, 255, 255};
    style.wrap = false;
    return style;
}

// Clears the pixels of each corner outside its quarter circle.
void RoundCorners(Image& image, int radius) {
    const int w = image.Width();
    const int h = image.Height();
    for (int y = 0; y < radius; ++y) {
        for (int x = 0; x < radius; ++x) {
            const int dx = radius - x;
            const int dy = radius - y;
            // With radius 4, the pixel at (1,1) gives 9 + 9 = 18, more than 16, and is cleared;
            // (2,1) gives 4 + 9 = 13 and stays.
            if (dx * dx + dy * dy <= radius * radius) continue;
            for (const Point corner :
                 {Point{x, y}, Point{w - 1 - x, y}, Point{x, h - 1 - y}, Point{w - 1 - x, h - 1 - y}}) {
                FillRect(image, {corner.x, corner.y, 1, 1}, 0x00000000);
            }
        }
    }
}

}  // namespace

void ToolTipWindow::SetDelayTime(unsigned initialMs, unsigned shownMs) {
    initialMs_ = initialMs;
    shownMs_ = shownMs;
}

void ToolTipWindow::SetText(std::string text) {
    text_ = std::move(text);
    SetWindowText(text_);
    if (!IsShown()) return;
    if (text_.empty()) {
        Hide();
        return;
    }
    // The tip keeps its top left corner; just its size follows the new text.
    const Rect at = GetWindowRect();
    Image look = Draw(text_);
    MoveWindow(at.x, at.y, look.Width(), look.Height());
    UpdateLayeredWindow(std::move(look));
}

void ToolTipWindow::RelayMouseMove() {
    // Moves made during the initial delay fall through both branches, so they do not prolong it.
    if (!onTool_) {
        onTool_ = true;
        SetTimer(Handle(), kShowTimer, initialMs_);
    } else if (IsShown()) {
        SetTimer(Handle(), kPopTimer, shownMs_);
    }
}

void ToolTipWindow::RelayButton() {
    Hide();
    onTool_ = false;
}

void ToolTipWindow::Pop() {
    Hide();
    onTool_ = false;
}

Image ToolTipWindow::Draw(const std::string& text) {
    const TextStyle style = TipStyle();
    const TextSize size = MeasureText(text, style);
    const int width = size.width + 2 * kPaddingX;
    const int height = size.height + 2 * kPaddingY;
    Image look(width, height);
    FillRect(look, {0, 0, width, height}, kGround);
    DrawTextInBox(look, text, {kPaddingX, kPaddingY, size.width, size.height}, style);
    RoundCorners(look, kCornerRadius);
    return look;
}

LRESULT ToolTipWindow::OnMessage(unsigned msg, const Param& wParam, const Param& lParam) {
    if (msg != WM_TIMER) return MessageWindow::OnMessage(msg, wParam, lParam);
    const auto id = static_cast<unsigned>(wParam.Int());
    // Loop timers repeat, so each is stopped at its first turn to act once.
    KillTimer(Handle(), id);
    if (id == kShowTimer) Show();
    if (id == kPopTimer) Hide();  // until the mouse comes onto the tool again
    return 0;
}

// Below the pointer, kept on the work area; the display's peer comes with
// the first tip shown.
void ToolTipWindow::Show() {
    if (text_.empty()) return;
    Image look = Draw(text_);
    const Point pointer = QueryPointer().at;
    const Rect area = CurrentDisplay().WorkArea();
    // The inner max keeps clamp's upper bound from falling below its lower one: a tip wider than
    // the work area starts at its left edge.
    const int x = std::clamp(pointer.x, area.x, std::max(area.x, area.x + area.width - look.Width()));
    int y = pointer.y + kBelowPointer;
    // With the pointer at 1070, a tip 20 high and an area ending at 1080, 1090 + 20 does not fit,
    // so the top goes to 1048.
    if (y + look.Height() > area.y + area.height) y = pointer.y - look.Height() - 2;  // above it at the bottom edge
    MoveWindow(x, std::max(y, area.y), look.Width(), look.Height());
    UpdateLayeredWindow(std::move(look));
    if (!Peer()) AttachPeer(CurrentDisplay().CreateToolTip(*this));
    ShowWindow(true);
    SetTimer(Handle(), kPopTimer, shownMs_);
}

void ToolTipWindow::Hide() {
    // The show timer goes too, or a tip still waiting would appear after the button or the leave.
    KillTimer(Handle(), kShowTimer);
    KillTimer(Handle(), kPopTimer);
    if (IsShown()) ShowWindow(false);
}

}  // namespace platform
