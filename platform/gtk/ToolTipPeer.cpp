#include "platform/gtk/ToolTipPeer.h"

#include <algorithm>

#include "platform/gtk/ImageSurface.h"

namespace platform::gtk {

// GTK owns its toplevels; the peer holds a reference of its own until it destroys it.
ToolTipPeer::ToolTipPeer() : window_(ObjectRef<GtkWidget>::Share(gtk_window_new(GTK_WINDOW_POPUP))) {
    GtkWidget* top = window_.get();
    gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_accept_focus(GTK_WINDOW(top), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(top), FALSE);
    gtk_widget_set_app_paintable(top, TRUE);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(top))) gtk_widget_set_visual(top, rgba);
    g_signal_connect(top, "draw", G_CALLBACK(OnDraw), this);
    UpdateShape();
}

ToolTipPeer::~ToolTipPeer() {
    GtkWidget* top = window_.get();
    g_signal_handlers_disconnect_by_data(top, this);
    gtk_widget_destroy(top);
}

void ToolTipPeer::ShowChanged(bool visible) {
    visible_ = visible;
    Apply();
}

void ToolTipPeer::GeometryChanged(const Rect& rect) {
    rect_ = rect;
    GtkWidget* top = window_.get();
    gtk_widget_set_size_request(top, std::max(rect.width, 1), std::max(rect.height, 1));
    gtk_window_resize(GTK_WINDOW(top), std::max(rect.width, 1), std::max(rect.height, 1));
    gtk_window_move(GTK_WINDOW(top), rect.x, rect.y);
    Apply();
}

void ToolTipPeer::ContentChanged(const Image& content) {
    content_ = content;
    UpdateShape();
    gtk_widget_queue_draw(window_.get());
}

// Shown only while it is to be visible and has a size; shown again, it
// counts as not drawn until it is painted.
void ToolTipPeer::Apply() {
    GtkWidget* top = window_.get();
    if (visible_ && rect_.width > 0 && rect_.height > 0) {
        if (!gtk_widget_get_visible(top)) drawn_ = false;
        gtk_window_move(GTK_WINDOW(top), rect_.x, rect_.y);
        gtk_widget_show(top);
    } else {
        gtk_widget_hide(top);
    }
}

// The mouse passes through everywhere. Without a compositor the rounded
// corners would show black, so there the window is cut to its opaque pixels.
void ToolTipPeer::UpdateShape() {
    GtkWidget* top = window_.get();
    RegionPtr none(cairo_region_create());
    gtk_widget_input_shape_combine_region(top, none.get());
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(top));
    RegionPtr shown = composited || content_.IsEmpty() ? nullptr : OpaqueRegion(content_, 0, 0, 128);
    gtk_widget_shape_combine_region(top, shown.get());
}

gboolean ToolTipPeer::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* peer = static_cast<ToolTipPeer*>(self);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    if (SurfacePtr surface = SurfaceOf(peer->content_)) {
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    peer->drawn_ = true;
    ++peer->draws_;
    return TRUE;
}

}  // namespace platform::gtk
