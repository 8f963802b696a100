#pragma once
// A tip's popup on the display (platform::ToolTipWindow): a GTK popup window
// above the others that shows the tip's layered content at its place on the
// screen. It takes neither the keyboard nor the mouse, so the pointer
// reaches what lies beneath it. UI thread only.

#include <gtk/gtk.h>

#include "platform/Image.h"
#include "platform/Window.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class ToolTipPeer final : public WindowPeer, public ToplevelHost {
public:
    ToolTipPeer();
    ~ToolTipPeer() override;
    ToolTipPeer(const ToolTipPeer&) = delete;  // owns its GtkWindow
    ToolTipPeer& operator=(const ToolTipPeer&) = delete;

    void ShowChanged(bool visible) override;
    void EnableChanged(bool) override {}
    void TextChanged(const std::string&) override {}
    void GeometryChanged(const Rect& rect) override;
    void ContentChanged(const Image& content) override;

    GtkWindow* GtkToplevel() const override { return GTK_WINDOW(window_.get()); }
    bool HasDrawn() const override { return drawn_; }
    unsigned DrawCount() const override { return draws_; }

private:
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    void UpdateShape();
    void Apply();

    ObjectRef<GtkWidget> window_;
    Image content_;
    Rect rect_;
    bool visible_ = false;
    bool drawn_ = false;
    unsigned draws_ = 0;
};

}  // namespace platform::gtk
