#pragma once
// A plain dialog on the display: a GtkWindow with a title bar of its own
// (the caption and a close box, drawn the same with or without a window
// manager) above a client area of the window's size that holds the native
// controls at their rectangles. The close box and Esc ask the dialog
// (WM_CLOSE, and WM_COMMAND of IDCANCEL, as a dialog's Cancel), a right
// click on the title bar asks it for its window menu (WM_SYSCOMMAND with
// SC_MOUSEMENU) instead of the toolkit's; the user's moves are recorded
// back into the window. UI thread only; signals are
// disconnected before the widgets go.

#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/ToplevelPeer.h"

namespace platform::gtk {

class DialogPeer final : public ToplevelPeer {
public:
    explicit DialogPeer(HWND window);

    void GeometryChanged(const Rect& rect) override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;

    void PlaceChild(GtkWidget* child, const Rect& rect, bool visible) override;
    void RemoveChild(GtkWidget* child) override;

private:
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);

    bool InTitleBar(const Point& at) const;

    GtkWidget* titleBar_ = nullptr;  // a GtkHeaderBar, owned by the toplevel
    GtkWidget* client_ = nullptr;    // a GtkFixed, owned by the toplevel
    std::vector<GtkWidget*> children_;
};

}  // namespace platform::gtk
