#include "pages/StandInPages.h"

#include "pages/WindowMessages.h"
#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "platform/UiLoop.h"

namespace pages {

bool StandInTodayPage::OnInitDialog() {
    TabPage::OnInitDialog();
    if (GetMainWnd()) platform::SendMessage(GetMainWnd(), WM_GOTOBOOKPAGE);
    return true;
}

bool StandInLogPage::OnInitDialog() {
    TabPage::OnInitDialog();
    NavigateLocal(kStandInLogPage);
    return true;
}

// A white panel with one line in the secondary text colour, on the main
// window where the plan view will be.
void StandInPlanView::CreateOnDisplay(platform::Display& display) {
    if (platform::MessageWindow* frame = ParentFrame()) AttachPeer(display.CreateChild(*this, *frame));
    constexpr int kWidth = 202;
    constexpr int kHeight = 198;
    platform::Image look(kWidth, kHeight);
    platform::FillRect(look, {0, 0, kWidth, kHeight}, 0xFFFFFFFF);
    platform::FillRect(look, {0, 0, 1, kHeight}, 0xFFDDE3EA);
    platform::TextStyle style;
    style.pointSize = 9;
    style.colour = {0x5B, 0x6B, 0x7B};
    platform::DrawTextInBox(look, kText, {12, 88, kWidth - 24, 40}, style);
    UpdateLayeredWindow(std::move(look));
    const platform::Rect rect = GetWindowRect();
    MoveWindow(rect.x, rect.y, kWidth, kHeight);
}

}  // namespace pages
