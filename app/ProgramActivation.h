#pragma once
// What the copy of the program that runs does when a second start asks it
// to activate: its window titled "Quorvel" (the login frame, or the main
// window after it) hears WM_ACTIVATEAPP and comes back to the front.

namespace app {

// Any thread; true when such a window got the request, false between
// windows or once the UI loop has ended.
bool ActivateProgramWindow();

}  // namespace app
