/*
 * Opens a connection to the X server for each call, sends one client message to the given window
 * and reports whether Xlib could send it.
 */
#include "tests/gtk/x_close.h"

#include <X11/Xlib.h>

namespace lexmora_test {

bool SendWindowManagerClose(unsigned long xWindow) {
    if (xWindow == 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, xWindow, False, NoEventMask, &event);
    // Flushes the event and waits until the server has processed it.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}

}  // namespace lexmora_test
