#pragma once
// Tooltips of a window on the display: the widget asks the window which of
// its tips lies under the mouse each time the display wants to show one, so
// a tip whose text or place changes (the chart moves its one tip from lump
// to lump) is right the next time. A tip over a rectangle stays up while
// the mouse is inside it. UI thread only.

#include <gtk/gtk.h>

#include <vector>

#include "platform/Window.h"

namespace platform::gtk {

// Lets widget show the tips of window; they are in widget's coordinates.
void ConnectToolTips(GtkWidget* widget, HWND window);
// The window's tips changed: none turns the widget's tooltips off.
void UpdateToolTips(GtkWidget* widget, const std::vector<ToolTip>& tips);

}  // namespace platform::gtk
