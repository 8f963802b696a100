#pragma once
// What tests and diagnostics ask of the real display: whether a toplevel
// has been painted, where it is and what the screen shows.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace platform::gtk {

// Runs the UI loop until the window's toplevel has been painted and shows
// what its pages last drew (WaitUntilPainted), or the time is up (false).
bool WaitUntilDrawn(const MessageWindow& toplevel, std::chrono::milliseconds limit);

// True once the window's toplevel has been painted since it was last shown;
// for a test's own thread, asking through the UI loop.
bool IsDrawn(const MessageWindow& toplevel);

// Runs the UI loop until the screen shows what the toplevel and the pages
// in it last changed: each page shown has rendered a frame after the
// change and handed it over, and the toplevel has been painted since, or
// the time is up (false). For a screenshot after a page changed.
bool WaitUntilPainted(const MessageWindow& toplevel, std::chrono::milliseconds limit);

// Runs the UI loop until every event the display server had for the program
// when called (clicks and keys sent before among them) has been handled.
bool HandleDisplayEventsSoFar(std::chrono::milliseconds limit);

// Runs the UI loop for a while of real time, handling what arrives.
void RunFor(std::chrono::milliseconds time);

// What the display shows of the window's toplevel, read back from the
// screen, as a PNG file. False when the window is not on the display.
bool SaveScreenshot(const MessageWindow& toplevel, const std::string& path);

// What the screen shows in the area (screen coordinates), as a PNG file:
// for what is not one of the program's windows, such as a menu or a tip.
bool SaveScreenArea(const Rect& area, const std::string& path);

// Where the window's toplevel is on the screen (with a plain dialog's title
// bar), or nullopt when it is not shown.
std::optional<Rect> ScreenRectOf(const MessageWindow& toplevel);
// Where a child (a part, a native control) is on the screen, or nullopt.
std::optional<Rect> ScreenRectOfChild(const MessageWindow& child);

// The tooltip the display shows now: its text and where it is on the screen.
struct ShownToolTip {
    std::string text;
    Rect rect;
};
std::optional<ShownToolTip> CurrentToolTip();
// Whether the display asks the window (a frame or a part) for tips at all.
bool AsksForToolTips(const MessageWindow& window);
// Runs the UI loop until the tooltip shown has been painted again (its
// latest text on the screen); false when none is shown or the time is up.
bool WaitUntilToolTipPainted(std::chrono::milliseconds limit);

// True while a popup menu is on the screen (it has the keyboard then).
bool MenuShown();
// Runs the UI loop until the menu shown has been painted; false when none
// is shown or the time is up.
bool WaitUntilMenuPainted(std::chrono::milliseconds limit);

// Batches of posted script calls that pages sent and that are not answered
// yet; their answers come even after their page has gone.
unsigned PostedCallsInFlight();

// Where the popup menu shown now is on the screen, or nullopt.
std::optional<Rect> ShownPopupMenu();

// The shapes a skinned frame last gave the display, each region as its
// rectangles in the display's order (bands from the top, left to right
// within a band): where the frame takes the mouse, and where it shows
// (nullopt: everywhere, as with a compositor). nullopt for a window that is
// no frame on the display, or while a change of its shapes waits.
struct FrameShapeRects {
    std::vector<Rect> input;
    std::optional<std::vector<Rect>> shown;
};
std::optional<FrameShapeRects> FrameShapesOf(const MessageWindow& frame);

// The X window of the toplevel, for tools that read its properties; 0 when
// it has none (not shown yet, or not on X).
unsigned long XWindowOf(const MessageWindow& toplevel);

}  // namespace platform::gtk
