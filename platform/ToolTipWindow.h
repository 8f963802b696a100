#pragma once
// A tip with timings of its own, for a control whose tip waits and stays as
// long as its owner says (the display's tips keep the toolkit's timing).
// The owner relays the mouse over its tool: the first move after the mouse
// came onto it starts the initial delay, after which the tip shows below
// the pointer; each move while it shows starts its time shown again, and
// when that has run out the tip goes until the mouse leaves the tool and
// comes back. A button pressed or released takes the tip away, and the next
// move starts the delay again.
//
// The tip is a toplevel window of its own, at its place on the screen,
// drawn in the skin's tip look (white text on the dark ground of the skin's
// tooltips); headless, its recorded state is all there is. Timers run on
// the UI loop's clock. UI thread only.

#include <string>

#include "platform/Image.h"
#include "platform/Window.h"

namespace platform {

class ToolTipWindow final : public MessageWindow {
public:
    static constexpr unsigned kShowTimer = 1;
    static constexpr unsigned kPopTimer = 2;
    // From the pointer's hot spot down to the tip's top, below the arrow.
    static constexpr int kBelowPointer = 20;

    // The wait before the tip shows and how long it stays.
    void SetDelayTime(unsigned initialMs, unsigned shownMs);
    // The text shown; an empty one shows no tip.
    void SetText(std::string text);
    const std::string& Text() const { return text_; }

    // The mouse moved over the tool.
    void RelayMouseMove();
    // A button went down or up over the tool.
    void RelayButton();
    // The mouse left the tool: the tip goes.
    void Pop();

    bool IsShown() const { return IsWindowVisible(); }

    // The tip's look for a text, at the size it takes.
    static Image Draw(const std::string& text);

    LRESULT OnMessage(unsigned msg, const Param& wParam, const Param& lParam) override;

private:
    void Show();
    void Hide();

    std::string text_;
    unsigned initialMs_ = 1200;
    unsigned shownMs_ = 1600;
    bool onTool_ = false;  // the mouse is on the tool since its last move onto it
};

}  // namespace platform
