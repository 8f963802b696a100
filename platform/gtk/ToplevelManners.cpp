#include "platform/gtk/ToplevelManners.h"

#include "platform/gtk/ChildHost.h"
#include "platform/gtk/GObjectRef.h"
#include "platform/gtk/ImageSurface.h"

namespace platform::gtk {

void ApplyOwner(GtkWindow* window, HWND owner) {
    GtkWindow* ownerWindow = owner ? ToplevelHost::Of(owner) : nullptr;
    if (ownerWindow == window) ownerWindow = nullptr;
    gtk_window_set_transient_for(window, ownerWindow);
}

void ApplyBringToFront(GtkWindow* window) {
    // Only a shown window can come to the front; a hidden one stays hidden.
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) return;
    gtk_window_present_with_time(window, gtk_get_current_event_time());
}

void ApplyTaskbar(GtkWindow* window, bool shown) {
    gtk_window_set_skip_taskbar_hint(window, !shown);
    gtk_window_set_skip_pager_hint(window, !shown);
}

namespace {

// An opacity set before the window exists does not reach the window system
// when it comes (a window without per-pixel alpha carries it as a property),
// so it is set again then.
void OnRealizeSetOpacity(GtkWidget* widget, gpointer) {
    const double opacity = gtk_widget_get_opacity(widget);
    if (opacity >= 1.0) return;
    gtk_widget_set_opacity(widget, 1.0);
    gtk_widget_set_opacity(widget, opacity);
}

}  // namespace

void ApplyOpacity(GtkWindow* window, std::uint8_t alpha) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (!g_object_get_data(G_OBJECT(widget), "lexmora-opacity")) {
        g_signal_connect_after(widget, "realize", G_CALLBACK(OnRealizeSetOpacity), nullptr);
        g_object_set_data(G_OBJECT(widget), "lexmora-opacity", GINT_TO_POINTER(1));
    }
    gtk_widget_set_opacity(widget, alpha / 255.0);
}

void ApplyIcon(GtkWindow* window, const Image& icon) {
    SurfacePtr surface = SurfaceOf(icon);
    if (!surface) {
        gtk_window_set_icon(window, nullptr);
        return;
    }
    ObjectRef<GdkPixbuf> pixbuf(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, icon.Width(), icon.Height()));
    gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace platform::gtk
