#pragma once
// The window manners, the same for every kind of toplevel on the display:
// staying above the owner (transient for it), coming to the front, no
// taskbar button, a constant opacity for the whole window (a compositing
// window manager carries it out) and the program's icon. UI thread only.

#include <gtk/gtk.h>

#include <cstdint>

#include "platform/Image.h"
#include "platform/Window.h"

namespace platform::gtk {

void ApplyOwner(GtkWindow* window, HWND owner);
void ApplyBringToFront(GtkWindow* window);
void ApplyTaskbar(GtkWindow* window, bool shown);
void ApplyOpacity(GtkWindow* window, std::uint8_t alpha);
void ApplyIcon(GtkWindow* window, const Image& icon);

}  // namespace platform::gtk
