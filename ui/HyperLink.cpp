#include "ui/HyperLink.h"

#include <algorithm>
#include <utility>

#include "platform/Control.h"
#include "platform/Display.h"
#include "platform/UiLoop.h"

CHyperLink::CHyperLink() {
    InitDefaults();
    m_toolTip.SetDelayTime(kTipInitialMs, kTipShownMs);
}

void CHyperLink::InitDefaults() {
    m_linkText.reset();
    m_toolTipText.reset();
    m_bUnderlineAlways = false;
    m_bClickNotice = true;
    m_bMultiline = false;
    m_normalColour = 0xFF0000;
    m_hoverColour = 0x0000FF;
    m_pressedColour = 0xE100C8;
    m_bkColour = kButtonFace;
    m_borderColour = 0;
    m_nBorderWidth = 0;
    m_bAutoGrayIcon = false;
    m_bDisabled = false;
    m_bHover = false;
    m_bPressed = false;
    m_hNotifyWnd = 0;
}

platform::TextStyle CHyperLink::Font() {
    platform::TextStyle style;
    style.family = "Arial";
    style.pixelSize = 14;
    style.bold = false;
    style.wrap = false;
    return style;
}

int CHyperLink::TextHeight() {
    // One line's height whatever the text holds: Latin and Chinese alike.
    return platform::MeasureText("Ag国", Font()).height;
}

void CHyperLink::SetLinkText(std::optional<std::string> text) {
    m_linkText = std::move(text);
    Resize();
}

void CHyperLink::SetToolTipText(std::optional<std::string> text) {
    m_toolTipText = std::move(text);
    UpdateTip();
}

void CHyperLink::SetColors(ui::COLORREF normal, ui::COLORREF hover, ui::COLORREF pressed, ui::COLORREF background) {
    m_normalColour = normal;
    m_hoverColour = hover;
    m_pressedColour = pressed;
    m_bkColour = background;
    Invalidate();
}

void CHyperLink::SetBkColor(ui::COLORREF background) {
    m_bkColour = background;
    Invalidate();
}

void CHyperLink::SetMultiline(bool on) {
    m_bMultiline = on;
    Resize();
}

void CHyperLink::SetUnderlineAlways(bool on) {
    m_bUnderlineAlways = on;
    Invalidate();
}

void CHyperLink::SetWindowText(std::string text) {
    m_windowText = std::move(text);
    Resize();
}

std::string CHyperLink::ShownText() const {
    return m_linkText ? *m_linkText : m_windowText;
}

// Multi-line text is cut at its line feeds; line feeds at its end make no lines.
std::vector<std::string> CHyperLink::Lines() const {
    std::string text = ShownText();
    if (!m_bMultiline) return {text};
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

platform::TextSize CHyperLink::WantedSize() const {
    const std::vector<std::string> lines = Lines();
    const int count = static_cast<int>(lines.size());
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, platform::MeasureText(line, Font()).width);
    const int height = std::max(count * (TextHeight() + 2) + count, 2) + 2 * m_nBorderWidth;
    return {widest + 2 * m_nBorderWidth + 3, height};
}

void CHyperLink::Resize() {
    const platform::TextSize size = WantedSize();
    const platform::Rect& at = GetWindowRect();
    MoveWindow({at.x, at.y, size.width, size.height});
    UpdateTip();
}

// The tip is the whole link's, with the tip text (none: no tip).
void CHyperLink::UpdateTip() {
    m_toolTip.SetText(m_toolTipText.value_or(""));
}

ui::COLORREF CHyperLink::TextColour() const {
    if (m_bDisabled) return kButtonShadow;
    if (m_bHover) return m_bPressed ? m_pressedColour : m_hoverColour;
    return m_normalColour;
}

// Without underline-always the line is drawn in the ground's colour: there
// while the mouse is not over the link, but not seen.
ui::COLORREF CHyperLink::UnderlineColour() const {
    if (m_bDisabled || m_bHover) return TextColour();
    return m_bUnderlineAlways ? m_normalColour : m_bkColour;
}

void CHyperLink::DrawItem(platform::Image& target, const platform::Rect& rect) {
    platform::Image canvas(rect.width, rect.height);
    platform::FillRect(canvas, {0, 0, rect.width, rect.height}, ui::ArgbOf(m_bkColour));
    if (m_nBorderWidth > 0) {
        const std::uint32_t border = ui::ArgbOf(m_bDisabled ? kButtonShadow : m_borderColour);
        const int w = m_nBorderWidth;
        platform::FillRect(canvas, {0, 0, rect.width, w}, border);
        platform::FillRect(canvas, {0, rect.height - w, rect.width, w}, border);
        platform::FillRect(canvas, {0, 0, w, rect.height}, border);
        platform::FillRect(canvas, {rect.width - w, 0, w, rect.height}, border);
    }
    platform::TextStyle style = Font();
    style.colour = ui::RgbOf(TextColour());
    const std::uint32_t underline = ui::ArgbOf(UnderlineColour());
    const std::vector<std::string> lines = Lines();
    const int height = TextHeight();
    const int pitch = height + 2;
    int top = (rect.height - static_cast<int>(lines.size()) * pitch) / 2;
    const int left = m_nBorderWidth + 1;
    for (const std::string& line : lines) {
        platform::DrawTextInBox(canvas, line, {left, top, rect.width - left, height}, style);
        const int width = platform::MeasureText(line, Font()).width;
        platform::FillRect(canvas, {left, top + height, width, 1}, underline);
        top += pitch;
    }
    platform::DrawImageScaled(target, canvas, rect);
}

// The tip hears of every move, button and leave first.
void CHyperLink::OnMouseMove(platform::Point) {
    m_toolTip.RelayMouseMove();
    platform::KillTimer(m_timerWindow.Handle(), kLeaveTimer);  // back on the link: no need to look
    if (m_bHover) return;
    m_bHover = true;
    m_bPressed = HasCapture();
    Invalidate();
}

// Off the link, but perhaps onto its tip, or still over the link (its host
// lost the mouse to another window): the look stays until the timer finds
// the pointer off both.
void CHyperLink::OnMouseLeave() {
    m_toolTip.Pop();
    m_bHover = false;
    if (PointerOverLinkOrTip()) {
        platform::SetTimer(m_timerWindow.Handle(), kLeaveTimer, kLeaveTimerMs);
    } else {
        Invalidate();
    }
}

// While a button is held or the pointer is over the link or its tip, the
// timer looks again; then the link takes its normal look.
void CHyperLink::OnLeaveTimer() {
    if (platform::QueryPointer().leftButton || PointerOverLinkOrTip()) return;
    platform::KillTimer(m_timerWindow.Handle(), kLeaveTimer);
    m_bHover = false;
    Invalidate();
}

bool CHyperLink::PointerOverLinkOrTip() const {
    if (!Host()) return false;
    const platform::Point at = platform::QueryPointer().at;
    const platform::Rect link = Host()->ScreenRectOf(*this);
    const platform::Rect tip = m_toolTip.GetWindowRect();
    auto within = [&at](const platform::Rect& r) {
        return at.x >= r.x && at.y >= r.y && at.x <= r.x + r.width && at.y <= r.y + r.height;
    };
    return within(link) || (tip.width > 0 && within(tip));
}

platform::LRESULT CHyperLink::TimerWindow::OnMessage(unsigned msg, const platform::Param& wParam,
                                                     const platform::Param& lParam) {
    if (msg == platform::WM_TIMER && wParam.Int() == kLeaveTimer) {
        link_.OnLeaveTimer();
        return 0;
    }
    return MessageWindow::OnMessage(msg, wParam, lParam);
}

void CHyperLink::OnLButtonDown(platform::Point) {
    m_toolTip.RelayButton();
    m_bPressed = true;
    m_bArmed = true;
    Invalidate();
}

// A click is a release over the link (its edges included) after a press on
// it; a release elsewhere only gives the link back its normal look.
void CHyperLink::OnLButtonUp(platform::Point point) {
    m_toolTip.RelayButton();
    m_bPressed = false;
    const bool armed = std::exchange(m_bArmed, false);
    const platform::Rect client = GetClientRect();
    m_bHover = point.x >= 0 && point.y >= 0 && point.x <= client.width && point.y <= client.height;
    Invalidate();
    if (m_bDisabled || !m_bHover || !armed) return;
    const platform::HWND host = HostWindow();
    if (m_toolTipText && m_bClickNotice && m_hNotifyWnd) {
        platform::SendMessage(m_hNotifyWnd, m_notifyMessage, 0, 0);
        // What the notice started (the plan editor) may have ended the host and this control with it.
        if (!platform::IsWindow(host)) return;
    }
    if (GetDlgCtrlID() != 0 && host) {
        platform::SendMessage(host, platform::WM_COMMAND, GetDlgCtrlID() & 0xFFFF, static_cast<std::int64_t>(host));
    }
}

platform::Cursor CHyperLink::CursorAt(platform::Point) const {
    return m_bDisabled ? platform::Cursor::Default : platform::Cursor::Hand;
}

void CHyperLink::OnEnable(bool enabled) {
    m_bDisabled = !enabled;
}
