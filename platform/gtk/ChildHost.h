#pragma once
// What the display's toplevel peers offer their children and one another:
// a place for child widgets (at rectangles in the toplevel's coordinates)
// and the GtkWindow itself (an owner for the windows it owns, a place for
// menus). Looked up by window handle, so a window that went is simply not
// found. UI thread only.

#include <gtk/gtk.h>

#include "platform/Window.h"

namespace platform::gtk {

class ChildHost {
public:
    virtual ~ChildHost() = default;
    // Puts child into the toplevel (the first time) at rect; shown when
    // visible and not cut away entirely.
    virtual void PlaceChild(GtkWidget* child, const Rect& rect, bool visible) = 0;
    virtual void RemoveChild(GtkWidget* child) = 0;

    // The host of a window, or null when its peer is not one.
    static ChildHost* Of(HWND window);
};

class ToplevelHost {
public:
    virtual ~ToplevelHost() = default;
    virtual GtkWindow* GtkToplevel() const = 0;
    // True once the toplevel has been painted since it was last shown.
    virtual bool HasDrawn() const = 0;
    // How often the toplevel has been painted.
    virtual unsigned DrawCount() const = 0;

    // The GtkWindow of a window, or null when it is not a toplevel on the display.
    static GtkWindow* Of(HWND window);
};

}  // namespace platform::gtk
