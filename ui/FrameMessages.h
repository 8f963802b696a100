#pragma once
// The window kit's own messages, which every skinned frame and part uses.
// The program's messages are listed apart, above the kit, and keep clear of
// these two ids.

#include "platform/Param.h"

// A skinned window posts this to itself once its background is drawn: build the parts.
inline constexpr unsigned WM_INITFACE = platform::WM_USER + 5;
// A part was clicked: wParam = the part's index, lParam = 0. Posted to its owner.
inline constexpr unsigned WM_PNGBTN_DOWN = platform::WM_USER + 6;
