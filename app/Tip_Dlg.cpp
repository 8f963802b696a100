#include "app/Tip_Dlg.h"

#include <algorithm>
#include <cstdint>

#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"
#include "ui/SkinFolder.h"

namespace {

constexpr platform::Rgb kWhite{255, 255, 255};
constexpr platform::Rgb kHeadingBlue{15, 109, 205};
constexpr platform::Rgb kCountOrange{255, 136, 32};
constexpr platform::Rect kCountBox{190, 95, 20, 20};
constexpr int kAfterCountLeft = 205;

platform::TextStyle Style(int points, platform::Rgb colour, bool bold) {
    platform::TextStyle style;
    style.pointSize = points;
    style.colour = colour;
    style.bold = bold;
    return style;
}

// The first width x height pixels of the image.
platform::Image Cropped(const platform::Image& image, int width, int height) {
    platform::Image out(width, height);
    platform::DrawImageScaled(out, image, {0, 0, image.Width(), image.Height()});
    return out;
}

}  // namespace

CTip_Dlg::CTip_Dlg() : CDialog(0) {}

void CTip_Dlg::SetTip(std::string dayText, int count) {
    m_strDay = std::move(dayText);
    m_strCount = std::to_string(count);
}

CTip_Dlg::CountLayout CTip_Dlg::LayoutCount(const std::string& count) {
    const int ink = platform::MeasureText(count, Style(10, kCountOrange, true)).width;
    CountLayout layout;
    layout.count = kCountBox;
    layout.count.width = std::max(kCountBox.width, ink + 1);
    // Two digits end before 205, where the text after them begins; more
    // digits push that text along instead of running into it.
    const int after = std::max(kAfterCountLeft, kCountBox.x + ink + 1);
    layout.after = {after, 95, 120, 20};
    return layout;
}

platform::Image CTip_Dlg::DrawTip() const {
    platform::Image canvas(kImageWidth, kImageHeight);
    const platform::Image background = platform::Image::LoadPng(m_strImageDir + "TodaywordsTip_bg.png");
    platform::DrawImageScaled(canvas, background, {0, 0, kImageWidth, kImageHeight});
    const CountLayout count = LayoutCount(m_strCount);
    struct Text {
        const std::string& text;
        platform::Rect box;
        platform::TextStyle style;
    };
    const std::string farewell = "See you later！";
    const std::string heading = "任务预告:";
    const std::string have = "有";
    const std::string toReview = "个生词需要复习。";
    const Text texts[] = {
        {farewell, {10, 5, 120, 20}, Style(10, kWhite, false)},
        {heading, {57, 40, 90, 20}, Style(12, kHeadingBlue, true)},
        {m_strDay, {175, 75, 150, 20}, Style(10, kWhite, true)},
        {have, {175, 95, 15, 20}, Style(10, kWhite, true)},
        {m_strCount, count.count, Style(10, kCountOrange, true)},
        {toReview, count.after, Style(10, kWhite, true)},
    };
    for (const Text& text : texts) platform::DrawTextInBox(canvas, text.text, text.box, text.style);
    return Cropped(canvas, kWidth, kHeight);
}

bool CTip_Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strImageDir = ui::SkinFolder() + "img/";
    m_nAlpha = kFirstAlpha;
    Show(kFirstAlpha);
    BringToFront();
    platform::SetTimer(Handle(), kFadeTimer, kFadeIntervalMs);
    return true;
}

// Drawn and centred again at every step, wherever the pupil dragged it; the
// fade is the window's opacity over the image's own alpha.
void CTip_Dlg::Show(int alpha) {
    SetWindowOpacity(static_cast<std::uint8_t>(std::clamp(alpha, 0, 255)));
    UpdateLayeredWindow(DrawTip());
    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow();
    drawnAlphas_.push_back(alpha);
}

// 50 at once, then 100, 151, 202 and 253; the fifth tick brings the parts.
void CTip_Dlg::OnTimer() {
    const int a = m_nAlpha + 50;
    m_nAlpha = a;
    if (a < 256) {
        m_nAlpha = a + 1;
        Show(a);
    } else {
        platform::PostMessage(Handle(), WM_INITFACE);
        platform::KillTimer(Handle(), kFadeTimer);
    }
}

void CTip_Dlg::OnInitFace() {
    if (m_btnQuit.IsCreated()) return;
    auto setUp = [this](CPngBtn& part, const std::string& base) {
        part.SetImageSet(m_strImageDir + base);
        part.SetIndex(kPartIndex);
        part.Create(Handle());
    };
    setUp(m_btnQuit, "quit");
    setUp(m_btnOk, "ok");
    LayoutParts();
}

void CTip_Dlg::LayoutParts() {
    const platform::Rect client = GetClientRect();
    const int W = client.width;
    const int H = client.height;
    const int x = W - W / 2;
    // A part keeps the size of its image.
    auto place = [](CPngBtn& part, int left, int top) {
        if (!part.IsCreated()) return;
        const platform::Rect own = part.GetWindowRect();
        part.MoveWindow(left, top, own.width, own.height);
        part.ShowWindow(true);
    };
    place(m_btnQuit, W - 50, 0);
    place(m_btnOk, x - 33, H - 38);
}

// Enter and Esc close it as its parts do, once they are there: a key still
// held from the main window must not close it before it has been seen.
void CTip_Dlg::OnKeyDown(unsigned key) {
    if (key != platform::VK_RETURN && key != platform::VK_ESCAPE) return;
    if (m_btnOk.IsCreated()) platform::SendMessage(Handle(), platform::WM_CLOSE);
}

void CTip_Dlg::OnButtonDown(int index) {
    m_btnQuit.Reset();
    if (index == 5) {
        MinimizeWindow();
    } else if (index == kPartIndex) {
        platform::SendMessage(Handle(), platform::WM_CLOSE);
    }
}

platform::LRESULT CTip_Dlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case platform::WM_TIMER:
        if (wParam.Int() == kFadeTimer) OnTimer();
        return 0;
    case WM_INITFACE: OnInitFace(); return 0;
    case WM_PNGBTN_DOWN: OnButtonDown(static_cast<int>(wParam.Int())); return 0;
    case platform::WM_KEYDOWN: OnKeyDown(static_cast<unsigned>(wParam.Int())); return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
    }
}
