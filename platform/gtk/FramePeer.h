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

#include "platform/gtk/GObjectRef.h"
#include "platform/gtk/ToplevelPeer.h"

namespace platform::gtk {

class FramePeer final : public ToplevelPeer {
public:
    explicit FramePeer(HWND window);
    ~FramePeer() override;

    void ShowChanged(bool visible) override;
    void GeometryChanged(const Rect& rect) override;
    void ContentChanged(const Image& content) override;
    void CursorChanged(Cursor cursor) override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;

    void PlaceChild(GtkWidget* child, const Rect& rect, bool visible) override;
    void RemoveChild(GtkWidget* child) override;

    // The frame peer of a window, or null when it has none of this kind.
    static FramePeer* Of(HWND window);

    // The shapes last given to the display: where the frame takes the mouse,
    // and where it shows (null: everywhere, as with a compositor). Null
    // before the first update.
    const cairo_region_t* InputShape() const { return inputShape_.get(); }
    const cairo_region_t* VisibleShape() const { return visibleShape_.get(); }
    // True while a change waits for the shapes' update.
    bool ShapeUpdatePending() const { return shapeSource_ != 0; }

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
    // The shapes change with the background, the children and the size:
    // they are worked out once for all the changes of a loop turn.
    void UpdateInputShape();
    static gboolean OnUpdateShapes(gpointer self);
    // Before the window is shown or moved on the display: no frame shows
    // without its shapes.
    void UpdatePendingShapesNow();
    void ApplyShapes();

    GtkWidget* fixed_ = nullptr;  // owned by the toplevel
    Image content_;
    bool dragged_ = false;  // configure events report the user's moves until the program moves it
    std::vector<Child> children_;
    // The background's own regions, worked out once per image: the pixels
    // that are not fully transparent, and those at least half opaque (only
    // needed without a compositor).
    RegionPtr backgroundInput_;
    RegionPtr backgroundShown_;
    RegionPtr inputShape_;
    RegionPtr visibleShape_;
    guint shapeSource_ = 0;
};

}  // namespace platform::gtk
