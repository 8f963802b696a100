#pragma once
// A skinned toplevel on the display: a borderless GtkWindow with an RGBA
// visual whose whole look is the window's layered content, painted as it is
// (transparent pixels stay transparent and let the mouse through). Its
// children (parts, page views) sit in a GtkFixed at rectangles in the
// frame's coordinates, cut at the frame's edges. A press on the background
// drags the window; the move is recorded back into the window.
// UI thread only; signals are disconnected before the widgets go.

#include <gtk/gtk.h>

#include <vector>

#include "platform/Window.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class FramePeer final : public WindowPeer, public ChildHost, public ToplevelHost {
public:
    explicit FramePeer(HWND window);
    ~FramePeer() override;
    FramePeer(const FramePeer&) = delete;
    FramePeer& operator=(const FramePeer&) = delete;

    void ShowChanged(bool visible) override;
    void EnableChanged(bool enabled) override;
    void TextChanged(const std::string& text) override;
    void GeometryChanged(const Rect& rect) override;
    void ContentChanged(const Image& content) override;
    void CursorChanged(Cursor cursor) override;
    void Minimize() override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;
    void OwnerChanged(HWND owner) override;
    void BringToFront() override;
    void TaskbarChanged(bool shown) override;
    void OpacityChanged(std::uint8_t alpha) override;
    void IconChanged(const Image& icon) override;

    void PlaceChild(GtkWidget* child, const Rect& rect, bool visible) override;
    void RemoveChild(GtkWidget* child) override;

    GtkWidget* Toplevel() const { return toplevel_.get(); }
    GtkWindow* GtkToplevel() const override { return GTK_WINDOW(toplevel_.get()); }
    bool HasDrawn() const override { return drawn_; }

    // The frame peer of a window, or null when it has none of this kind.
    static FramePeer* Of(HWND window);

private:
    struct Child {
        GtkWidget* widget;
        Rect rect;
        bool visible;
    };

    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);

    void ApplyChild(const Child& child);
    void UpdateInputShape();
    void UpdateVisibility();

    HWND window_;
    ObjectRef<GtkWidget> toplevel_;
    GtkWidget* fixed_ = nullptr;  // owned by the toplevel
    Image content_;
    Rect rect_;
    bool visible_ = false;
    bool dragged_ = false;  // configure events report the user's moves until the program moves it
    bool drawn_ = false;
    std::vector<Child> children_;
};

}  // namespace platform::gtk
