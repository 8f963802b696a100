#pragma once
// The mouse and key messages a display delivers to its windows, with the
// values the program's handlers compare with. Mouse messages carry the point
// in the window's own coordinates as lParam (Param::Of(Point{...})); key
// messages carry the key code as wParam.

#include "platform/Param.h"

namespace platform {

inline constexpr unsigned WM_KEYDOWN = 0x100;
inline constexpr unsigned WM_SETCURSOR = 0x20;
inline constexpr unsigned WM_MOUSEMOVE = 0x200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x201;
inline constexpr unsigned WM_LBUTTONUP = 0x202;
inline constexpr unsigned WM_RBUTTONDOWN = 0x204;
inline constexpr unsigned WM_RBUTTONDBLCLK = 0x206;
inline constexpr unsigned WM_MOUSEHOVER = 0x2A1;
inline constexpr unsigned WM_MOUSELEAVE = 0x2A3;

// The window menu of a toplevel. A right click on a plain dialog's title
// bar, or on a skinned frame's own background, asks the window for it:
// WM_SYSCOMMAND with SC_MOUSEMENU as wParam and the screen point (a Point)
// as lParam; Shift+F10 or the menu key on a frame asks with SC_KEYMENU and
// no point. The window shows the menu, and a chosen entry comes back as
// WM_SYSCOMMAND with its command id.
inline constexpr unsigned WM_SYSCOMMAND = 0x112;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_MOUSEMENU = 0xF090;
inline constexpr unsigned SC_KEYMENU = 0xF100;
inline constexpr unsigned SC_RESTORE = 0xF120;

inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;

// How long the mouse rests on a window before it gets WM_MOUSEHOVER.
inline constexpr unsigned kMouseHoverMs = 400;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

}  // namespace platform
