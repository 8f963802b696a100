#pragma once
// The look of the native windows (plain dialogs and their controls, popup
// menus): the program's type face with Chinese coverage and its palette,
// over the system's theme. UI thread only.

#include <gtk/gtk.h>

namespace platform::gtk {

// Puts the look in force for the widget's screen (once) and marks the
// widget, a dialog's toplevel, as one of the program's plain dialogs.
void ApplyDialogStyle(GtkWidget* toplevel);
// The same for a popup menu.
void ApplyMenuStyle(GtkWidget* menu);

}  // namespace platform::gtk
