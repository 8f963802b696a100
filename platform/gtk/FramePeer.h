#pragma once
// A skinned toplevel on the display: a borderless GtkWindow with an RGBA
// visual whose whole look is the window's layered content, painted as it is
// (transparent pixels stay transparent and let the mouse through). Its
// children (parts, page views) sit in a GtkFixed at rectangles in the
// frame's coordinates, cut at the frame's edges. A page view that comes on
// the display takes the frame's keyboard focus, so the keys typed once the
// frame is active reach the page's own focused field; in a frame without a
// focused child, Esc and Enter come to the window as WM_KEYDOWN. A press on
// the background drags the window; the move is recorded back into the
// window. A right click on the background, Shift+F10 and the menu key ask
// the window for its window menu (WM_SYSCOMMAND). A minimise by the window
// manager is recorded in the window too.
// UI thread only; signals are disconnected before the widgets go.

#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/ToplevelPeer.h"

namespace platform::gtk {

class FramePeer final : public ToplevelPeer {
public:
    explicit FramePeer(HWND window);

    void GeometryChanged(const Rect& rect) override;
    void ContentChanged(const Image& content) override;
    void CursorChanged(Cursor cursor) override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;

    void PlaceChild(GtkWidget* child, const Rect& rect, bool visible) override;
    void RemoveChild(GtkWidget* child) override;

    // The frame peer of a window, or null when it has none of this kind.
    static FramePeer* Of(HWND window);

private:
    struct Child {
        GtkWidget* widget;
        Rect rect;
        bool visible;
        bool shown = false;  // on the display since it was last hidden
    };

    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnRightButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnMenuKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

    void ApplyChild(Child& child);
    void UpdateInputShape();

    GtkWidget* fixed_ = nullptr;  // owned by the toplevel
    Image content_;
    bool dragged_ = false;  // configure events report the user's moves until the program moves it
    std::vector<Child> children_;
};

}  // namespace platform::gtk
