#pragma once
// The window manager's close, as a close box or Alt+F4 asks for it: the
// ICCCM WM_DELETE_WINDOW message sent to a toplevel from a connection of
// its own, as another client (the window manager) sends it. The display
// runs no window manager, so the tests send it themselves.

namespace lexmora_test {

// False when the display cannot be reached or the window is 0.
bool SendWindowManagerClose(unsigned long xWindow);

}  // namespace lexmora_test
