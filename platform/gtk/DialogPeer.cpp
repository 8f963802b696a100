#include "platform/gtk/DialogPeer.h"

#include <algorithm>

#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/gtk/NativeStyle.h"
#include "platform/gtk/ToolTipQuery.h"

namespace platform::gtk {

DialogPeer::DialogPeer(HWND window) : ToplevelPeer(window) {
    GtkWidget* top = toplevel_.get();
    gtk_window_set_resizable(GTK_WINDOW(top), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_DIALOG);
    ApplyDialogStyle(top);
    titleBar_ = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(titleBar_), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(titleBar_), ":close");  // no minimise or maximise box
    gtk_window_set_titlebar(GTK_WINDOW(top), titleBar_);
    gtk_widget_show(titleBar_);
    client_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(top), client_);
    gtk_widget_show(client_);
    ConnectToolTips(client_, window_);
    g_signal_connect(top, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(top, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(top, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(top, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(top, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect_after(top, "draw", G_CALLBACK(OnDraw), this);
}

// The window's rectangle is its client area: the title bar comes on top, as
// a dialog's caption does.
void DialogPeer::GeometryChanged(const Rect& rect) {
    rect_ = rect;
    gtk_widget_set_size_request(client_, std::max(rect.width, 1), std::max(rect.height, 1));
    gtk_window_move(GTK_WINDOW(toplevel_.get()), rect.x, rect.y);
    ApplyVisibility();
}

void DialogPeer::ToolTipsChanged(const std::vector<ToolTip>& tips) {
    UpdateToolTips(client_, tips);
}

void DialogPeer::PlaceChild(GtkWidget* child, const Rect& rect, bool visible) {
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) {
        gtk_fixed_put(GTK_FIXED(client_), child, rect.x, rect.y);
        children_.push_back(child);
    } else {
        gtk_fixed_move(GTK_FIXED(client_), child, rect.x, rect.y);
    }
    gtk_widget_set_size_request(child, std::max(rect.width, 1), std::max(rect.height, 1));
    gtk_widget_set_visible(child, visible && rect.width > 0 && rect.height > 0);
}

void DialogPeer::RemoveChild(GtkWidget* child) {
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return;
    children_.erase(found);
    if (gtk_widget_get_parent(child) == client_) gtk_container_remove(GTK_CONTAINER(client_), child);
}

// The close box asks the window, which decides.
gboolean DialogPeer::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    platform::PostMessage(static_cast<DialogPeer*>(self)->window_, WM_CLOSE);
    return TRUE;
}

gboolean DialogPeer::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    platform::PostMessage(static_cast<DialogPeer*>(self)->window_, WM_COMMAND, static_cast<std::int64_t>(IDCANCEL), 0);
    return TRUE;
}

// Comes before the toolkit's own handling of the title bar, which would
// show a window menu of its own.
// Comes before the toolkit's own handling of the title bar, which would
// show a window menu of its own on the press. The press is taken and the
// menu asked for on the release, as the system menu opens, so the release
// does not land in the menu. Either may come from a widget of the title bar
// (its close box), so both are placed by their screen point.
gboolean DialogPeer::OnButton(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* peer = static_cast<DialogPeer*>(self);
    if (event->button != GDK_BUTTON_SECONDARY) return FALSE;
    const Point at{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
    if (!peer->InTitleBar(at)) return FALSE;
    if (event->type == GDK_BUTTON_RELEASE) {
        platform::PostMessage(peer->window_, WM_SYSCOMMAND, static_cast<std::int64_t>(SC_MOUSEMENU), Param::Of(at));
    }
    return TRUE;
}

bool DialogPeer::InTitleBar(const Point& at) const {
    GtkWidget* top = toplevel_.get();
    GdkWindow* window = gtk_widget_get_window(top);
    gint barX = 0;
    gint barY = 0;
    if (!window || !gtk_widget_translate_coordinates(titleBar_, top, 0, 0, &barX, &barY)) return false;
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    const int x = at.x - originX - barX;
    const int y = at.y - originY - barY;
    return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(titleBar_) &&
           y < gtk_widget_get_allocated_height(titleBar_);
}

gboolean DialogPeer::OnDraw(GtkWidget*, cairo_t*, gpointer self) {
    static_cast<DialogPeer*>(self)->NoteDrawn();
    return FALSE;
}

gboolean DialogPeer::OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
    auto* peer = static_cast<DialogPeer*>(self);
    gint x = 0;
    gint y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    if (x == peer->rect_.x && y == peer->rect_.y) return FALSE;
    peer->rect_.x = x;
    peer->rect_.y = y;
    if (MessageWindow* window = WindowFromHandle(peer->window_)) window->NoteMovedByDisplay(peer->rect_);
    return FALSE;
}

}  // namespace platform::gtk
