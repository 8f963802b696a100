#pragma once
// The look of the native windows (plain dialogs and their controls, popup
// menus, tooltips): the program's type face with Chinese coverage and its palette,
// over the system's theme. UI thread only.

#include <gtk/gtk.h>

namespace platform::gtk {

// Puts the look in force for the default screen; once, at start.
void InstallNativeStyle();
// Marks a dialog's toplevel as one of the program's plain dialogs.
void ApplyDialogStyle(GtkWidget* toplevel);

}  // namespace platform::gtk
