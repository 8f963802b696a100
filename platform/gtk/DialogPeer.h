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

#include "platform/Window.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class DialogPeer final : public WindowPeer, public ChildHost, public ToplevelHost {
public:
    explicit DialogPeer(HWND window);
    ~DialogPeer() override;
    DialogPeer(const DialogPeer&) = delete;
    DialogPeer& operator=(const DialogPeer&) = delete;

    void ShowChanged(bool visible) override;
    void EnableChanged(bool enabled) override;
    void TextChanged(const std::string& text) override;
    void GeometryChanged(const Rect& rect) override;
    void Minimize() override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;
    void OwnerChanged(HWND owner) override;
    void BringToFront() override;
    void TaskbarChanged(bool shown) override;
    void OpacityChanged(std::uint8_t alpha) override;
    void IconChanged(const Image& icon) override;

    void PlaceChild(GtkWidget* child, const Rect& rect, bool visible) override;
    void RemoveChild(GtkWidget* child) override;
    GtkWindow* GtkToplevel() const override { return GTK_WINDOW(toplevel_.get()); }
    bool HasDrawn() const override { return drawn_; }

private:
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);

    bool InTitleBar(const Point& at) const;

    HWND window_;
    ObjectRef<GtkWidget> toplevel_;
    GtkWidget* titleBar_ = nullptr;  // a GtkHeaderBar, owned by the toplevel
    GtkWidget* client_ = nullptr;    // a GtkFixed, owned by the toplevel
    Rect rect_;
    bool visible_ = false;
    bool drawn_ = false;
    std::vector<GtkWidget*> children_;
};

}  // namespace platform::gtk
