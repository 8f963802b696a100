#include "platform/gtk/ToplevelPeer.h"

#include "platform/gtk/ToplevelManners.h"

namespace platform::gtk {

// GTK owns its toplevels; the peer holds a reference of its own until it destroys it.
ToplevelPeer::ToplevelPeer(HWND window)
    : window_(window), toplevel_(ObjectRef<GtkWidget>::Share(gtk_window_new(GTK_WINDOW_TOPLEVEL))) {}

ToplevelPeer::~ToplevelPeer() {
    GtkWidget* top = toplevel_.get();
    g_signal_handlers_disconnect_by_data(top, this);
    gtk_widget_destroy(top);
}

void ToplevelPeer::ShowChanged(bool visible) {
    visible_ = visible;
    ApplyVisibility();
}

// A window of no size cannot be shown; it is hidden until it has one.
void ToplevelPeer::ApplyVisibility() {
    GtkWidget* top = toplevel_.get();
    if (visible_ && rect_.width > 0 && rect_.height > 0) {
        if (!gtk_widget_get_visible(top)) drawn_ = false;
        gtk_window_move(GTK_WINDOW(top), rect_.x, rect_.y);
        gtk_widget_show(top);
        gtk_window_deiconify(GTK_WINDOW(top));
    } else {
        gtk_widget_hide(top);
    }
}

void ToplevelPeer::EnableChanged(bool enabled) {
    gtk_widget_set_sensitive(toplevel_.get(), enabled);
}

void ToplevelPeer::TextChanged(const std::string& text) {
    gtk_window_set_title(GtkToplevel(), text.c_str());
}

void ToplevelPeer::Minimize() {
    gtk_window_iconify(GtkToplevel());
}

void ToplevelPeer::OwnerChanged(HWND owner) {
    ApplyOwner(GtkToplevel(), owner);
}

void ToplevelPeer::BringToFront() {
    ApplyBringToFront(GtkToplevel());
}

void ToplevelPeer::TaskbarChanged(bool shown) {
    ApplyTaskbar(GtkToplevel(), shown);
}

void ToplevelPeer::OpacityChanged(std::uint8_t alpha) {
    ApplyOpacity(GtkToplevel(), alpha);
}

void ToplevelPeer::IconChanged(const Image& icon) {
    ApplyIcon(GtkToplevel(), icon);
}

}  // namespace platform::gtk
