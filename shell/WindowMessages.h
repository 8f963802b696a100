#pragma once
// Messages of the window framework that every skinned window uses.

#include "platform/Param.h"

// A skinned window posts this to itself once its background is drawn: build the parts.
inline constexpr unsigned WM_INITFACE = platform::WM_USER + 5;
// A part was clicked: wParam = the part's index, lParam = 0. Posted to its owner.
inline constexpr unsigned WM_PNGBTN_DOWN = platform::WM_USER + 6;

// The login page has signed the user in: the login frame ends with IDOK.
inline constexpr unsigned WM_CLOSELOGIN = platform::WM_USER + 1005;
// A page asks its frame to close (the registration page's way back to the login).
inline constexpr unsigned WM_CLOSEPAGE = platform::WM_USER + 1008;
// To the main window: end and start again with the login page.
inline constexpr unsigned WM_SWITCHUSER = platform::WM_USER + 1029;
