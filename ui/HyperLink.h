#pragma once
// CHyperLink: text that looks and behaves like a web link: its colour,
// underlined while the mouse is over it, a hand cursor, a tip and a click.
// A click (button down and up over the link) sends the notify message
// (0, 0) to the notify window when a tip text is set, then WM_COMMAND (the
// control id, the host window) to the host. The notice's id is its user's
// (the plan view asks for WM_CREATEPLAN), so the kit knows none of the
// program's messages. The control takes the size of its text
// (lines at line feeds when multi-line) at its position whenever the text
// changes.
//
// Its tip is a window of its own (platform::ToolTipWindow) that shows after
// the mouse has rested on the link for 1.2 s and stays 1.6 s. When the mouse
// leaves the link for its tip, or leaves while still over the link, the
// link keeps its hover look, looking at the pointer every 300 ms until it is
// off both and no button is held. UI thread only.

#include <optional>
#include <string>
#include <vector>

#include "platform/ImagePainter.h"
#include "platform/ToolTipWindow.h"
#include "platform/Window.h"
#include "ui/ColorRef.h"
#include "ui/DrawnControl.h"

class CHyperLink : public ui::DrawnControl {
public:
    // The tip's wait before it shows and the time it stays.
    static constexpr unsigned kTipInitialMs = 1200;
    static constexpr unsigned kTipShownMs = 1600;
    // The timer that keeps the hover look after a leave.
    static constexpr unsigned kLeaveTimer = 1001;
    static constexpr unsigned kLeaveTimerMs = 300;
    // The system's button face and shadow colours of the original desktop.
    static constexpr ui::COLORREF kButtonFace = ui::RGB(240, 240, 240);
    static constexpr ui::COLORREF kButtonShadow = ui::RGB(160, 160, 160);

    CHyperLink();

    void SetNotifyWnd(platform::HWND window, unsigned message) {
        m_hNotifyWnd = window;
        m_notifyMessage = message;
    }
    platform::HWND GetNotifyWnd() const { return m_hNotifyWnd; }
    // The text shown; none shows the window text.
    void SetLinkText(std::optional<std::string> text);
    // The tip's text; the click notice is sent only while one is set.
    void SetToolTipText(std::optional<std::string> text);
    void SetColors(ui::COLORREF normal, ui::COLORREF hover, ui::COLORREF pressed, ui::COLORREF background);
    void SetBkColor(ui::COLORREF background);
    void SetMultiline(bool on);
    void SetAutoGrayIcon(bool on) { m_bAutoGrayIcon = on; }  // no icons are set: it changes no look
    void SetUnderlineAlways(bool on);
    // The window's own text, shown while no link text is set.
    void SetWindowText(std::string text);

    // What is shown and how.
    std::string ShownText() const;
    std::vector<std::string> Lines() const;
    const std::optional<std::string>& ToolTipText() const { return m_toolTipText; }
    const platform::ToolTipWindow& ToolTip() const { return m_toolTip; }
    bool IsHovering() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    // The colour of the text and of its underline now.
    ui::COLORREF TextColour() const;
    ui::COLORREF UnderlineColour() const;
    // The link's font: Arial, 14 pixels high, regular.
    static platform::TextStyle Font();
    // The size the text gives the control.
    platform::TextSize WantedSize() const;

    void DrawItem(platform::Image& target, const platform::Rect& rect) override;
    void OnMouseMove(platform::Point point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(platform::Point point) override;
    void OnLButtonUp(platform::Point point) override;
    platform::Cursor CursorAt(platform::Point point) const override;
    void OnEnable(bool enabled) override;

private:
    // The window of the link's own timer: a drawn control has none.
    class TimerWindow final : public platform::MessageWindow {
    public:
        explicit TimerWindow(CHyperLink& link) : link_(link) {}
        platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam,
                                    const platform::Param& lParam) override;

    private:
        CHyperLink& link_;
    };

    void InitDefaults();
    void OnLeaveTimer();
    // The pointer is over the link or over where its tip is.
    bool PointerOverLinkOrTip() const;
    // Takes the text's size at the control's position.
    void Resize();
    void UpdateTip();
    static int TextHeight();

    std::optional<std::string> m_linkText;
    std::optional<std::string> m_toolTipText;
    std::string m_windowText;
    bool m_bUnderlineAlways = false;
    bool m_bClickNotice = true;
    bool m_bMultiline = false;
    ui::COLORREF m_normalColour = 0;
    ui::COLORREF m_hoverColour = 0;
    ui::COLORREF m_pressedColour = 0;
    ui::COLORREF m_bkColour = 0;
    ui::COLORREF m_borderColour = 0;
    int m_nBorderWidth = 0;
    bool m_bAutoGrayIcon = false;
    bool m_bDisabled = false;
    bool m_bHover = false;
    bool m_bPressed = false;
    bool m_bArmed = false;  // the button went down on the link and is not up yet
    platform::HWND m_hNotifyWnd = 0;
    unsigned m_notifyMessage = 0;
    platform::ToolTipWindow m_toolTip;
    TimerWindow m_timerWindow{*this};
};
