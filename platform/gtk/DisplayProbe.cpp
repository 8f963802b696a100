#include "platform/gtk/DisplayProbe.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "platform/UiLoop.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/ChildPeer.h"
#include "platform/gtk/FramePeer.h"
#include "platform/gtk/GObjectRef.h"
#include "platform/gtk/NativeControlPeer.h"

namespace platform::gtk {
namespace {

struct ListDeleter {
    void operator()(GList* list) const { g_list_free(list); }
};
using ObjectList = std::unique_ptr<GList, ListDeleter>;

GtkWidget* ChildWidgetOf(const MessageWindow& window) {
    if (auto* child = dynamic_cast<ChildPeer*>(window.Peer())) return child->Widget();
    if (auto* control = dynamic_cast<NativeControlPeer*>(window.Peer())) return control->Widget();
    return nullptr;
}

// The first label's text under widget.
std::optional<std::string> LabelTextIn(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) return std::string(gtk_label_get_text(GTK_LABEL(widget)));
    if (!GTK_IS_CONTAINER(widget)) return std::nullopt;
    ObjectList children(gtk_container_get_children(GTK_CONTAINER(widget)));
    for (GList* child = children.get(); child; child = child->next) {
        if (auto text = LabelTextIn(GTK_WIDGET(child->data))) return text;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ShownToolTip> CurrentToolTip() {
    ObjectList toplevels(gtk_window_list_toplevels());
    for (GList* item = toplevels.get(); item; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (std::string(G_OBJECT_TYPE_NAME(window)) != "GtkTooltipWindow" || !gtk_widget_get_mapped(window)) continue;
        auto text = LabelTextIn(window);
        if (!text || text->empty()) continue;
        ShownToolTip tip{*text, {}};
        gtk_window_get_position(GTK_WINDOW(window), &tip.rect.x, &tip.rect.y);
        gtk_window_get_size(GTK_WINDOW(window), &tip.rect.width, &tip.rect.height);
        return tip;
    }
    return std::nullopt;
}

void RunFor(std::chrono::milliseconds time) {
    UiLoop::Current().RunUntil([] { return false; }, time);
}

bool WaitUntilDrawn(const MessageWindow& toplevel, std::chrono::milliseconds limit) {
    const HWND handle = toplevel.Handle();
    auto drawn = [handle] {
        MessageWindow* window = WindowFromHandle(handle);
        auto* host = window ? dynamic_cast<ToplevelHost*>(window->Peer()) : nullptr;
        return host && host->HasDrawn();
    };
    if (!UiLoop::Current().RunUntil(drawn, limit)) return false;
    gdk_display_sync(gdk_display_get_default());
    RunFor(std::chrono::milliseconds(100));  // the children's first frames
    return true;
}

bool SaveScreenshot(const MessageWindow& toplevel, const std::string& path) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    GdkWindow* window = host ? gtk_widget_get_window(GTK_WIDGET(host->GtkToplevel())) : nullptr;
    if (!window || !gdk_window_is_visible(window)) return false;
    gdk_display_sync(gdk_window_get_display(window));
    ObjectRef<GdkPixbuf> shot(gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                         gdk_window_get_height(window)));
    if (!shot) return false;
    return gdk_pixbuf_save(shot.get(), path.c_str(), "png", nullptr, nullptr) == TRUE;
}

bool SaveScreenArea(const Rect& area, const std::string& path) {
    GdkWindow* root = gdk_get_default_root_window();
    gdk_display_sync(gdk_window_get_display(root));
    ObjectRef<GdkPixbuf> shot(gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height));
    if (!shot) return false;
    return gdk_pixbuf_save(shot.get(), path.c_str(), "png", nullptr, nullptr) == TRUE;
}

std::optional<Rect> ScreenRectOf(const MessageWindow& toplevel) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    GdkWindow* window = host ? gtk_widget_get_window(GTK_WIDGET(host->GtkToplevel())) : nullptr;
    if (!window || !gdk_window_is_visible(window)) return std::nullopt;
    gdk_display_sync(gdk_window_get_display(window));
    Rect rect;
    gdk_window_get_origin(window, &rect.x, &rect.y);
    rect.width = gdk_window_get_width(window);
    rect.height = gdk_window_get_height(window);
    return rect;
}

std::optional<Rect> ScreenRectOfChild(const MessageWindow& child) {
    GtkWidget* widget = ChildWidgetOf(child);
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkWindow* window = top && gtk_widget_is_toplevel(top) ? gtk_widget_get_window(top) : nullptr;
    if (!window || !gtk_widget_get_mapped(widget)) return std::nullopt;
    gint x = 0;
    gint y = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return std::nullopt;
    Rect rect;
    gdk_window_get_origin(window, &rect.x, &rect.y);
    rect.x += x;
    rect.y += y;
    rect.width = gtk_widget_get_allocated_width(widget);
    rect.height = gtk_widget_get_allocated_height(widget);
    return rect;
}

namespace {

std::vector<Rect> RectsOf(const cairo_region_t* region) {
    std::vector<Rect> rects;
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    return rects;
}

}  // namespace

std::optional<FrameShapeRects> FrameShapesOf(const MessageWindow& frame) {
    const FramePeer* peer = FramePeer::Of(frame.Handle());
    if (!peer || peer->ShapeUpdatePending() || !peer->InputShape()) return std::nullopt;
    FrameShapeRects shapes;
    shapes.input = RectsOf(peer->InputShape());
    if (peer->VisibleShape()) shapes.shown = RectsOf(peer->VisibleShape());
    return shapes;
}

unsigned long XWindowOf(const MessageWindow& toplevel) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    GdkWindow* window = host ? gtk_widget_get_window(GTK_WIDGET(host->GtkToplevel())) : nullptr;
    return window && GDK_IS_X11_WINDOW(window) ? gdk_x11_window_get_xid(window) : 0;
}

}  // namespace platform::gtk
