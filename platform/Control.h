#pragma once
// The native controls of a plain dialog (the updater's window, the download
// progress window, the About box): labels, push buttons, progress bars and
// pictures (an icon).
// Each control is a window of its own inside its dialog, found there by its
// control id; text, enabled and visible state and the rectangle (in the
// dialog's coordinates) are the window's, so a headless run records them.
// A click on an enabled, visible button posts WM_COMMAND to the dialog with
// the control id as wParam and the button's handle as lParam, the way a menu
// command arrives with the command id (and lParam 0). UI thread only.

#include <string>

#include "platform/Window.h"

namespace platform {

inline constexpr unsigned WM_COMMAND = 0x111;
// The notice code of a click, in the upper half of WM_COMMAND's wParam (it is 0).
inline constexpr unsigned BN_CLICKED = 0;

enum class ControlKind {
    Label,
    Button,
    ProgressBar,
    Picture,  // shows its layered content scaled to its rectangle
};

enum class TextAlign {
    Left,
    Right,
    Centre,
};

// The display side of a control: a window peer that also shows a bar's position.
class ControlPeer : public WindowPeer {
public:
    virtual void ProgressChanged(int lower, int upper, int position) = 0;
};

class ControlWindow final : public MessageWindow {
public:
    ControlWindow(HWND dialog, int id, ControlKind kind, std::string text, TextAlign align = TextAlign::Left);

    HWND Dialog() const { return dialog_; }
    int Id() const { return id_; }
    ControlKind Kind() const { return kind_; }
    TextAlign Align() const { return align_; }

    // Progress bars: the range (lower below upper, else ignored) and the
    // position, kept inside the range.
    void SetRange(int lower, int upper);
    void SetPos(int position);
    int GetPos() const { return position_; }
    int RangeLower() const { return lower_; }
    int RangeUpper() const { return upper_; }

    // What a click on the button does: WM_COMMAND to the dialog, only when
    // the button, its dialog and neither is hidden or disabled. False when
    // nothing was posted.
    bool Click();

    // Attaches the peer and gives it the bar's state too.
    void AttachControlPeer(std::unique_ptr<ControlPeer> peer);

private:
    void NotifyProgress();

    const HWND dialog_;
    const int id_;
    const ControlKind kind_;
    const TextAlign align_;
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
};

// The dialog-unit size of a dialog's font: a dialog unit is a quarter of the
// average character width across and an eighth of the character height down.
struct DialogBaseUnits {
    int width = 6;    // average character width in pixels ("宋体" 9 pt at 96 dpi)
    int height = 12;  // character height in pixels
};

// A rectangle given in dialog units, in pixels.
Rect DialogUnitsToPixels(const Rect& units, DialogBaseUnits base = {});

}  // namespace platform
