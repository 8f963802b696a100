#pragma once
// What tests and diagnostics ask of the real display: whether a toplevel
// has been painted, and what it shows on the screen.

#include <chrono>
#include <string>

#include "platform/Window.h"

namespace platform::gtk {

// Runs the UI loop until the window's toplevel has been painted and the
// display has caught up, or the time is up (false).
bool WaitUntilDrawn(const MessageWindow& toplevel, std::chrono::milliseconds limit);

// Runs the UI loop for a while of real time, handling what arrives.
void RunFor(std::chrono::milliseconds time);

// What the display shows of the window's toplevel, read back from the
// screen, as a PNG file. False when the window is not on the display.
bool SaveScreenshot(const MessageWindow& toplevel, const std::string& path);

}  // namespace platform::gtk
