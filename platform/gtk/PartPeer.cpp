#include "platform/gtk/PartPeer.h"

#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "platform/gtk/ImageSurface.h"
#include "platform/gtk/ToolTipQuery.h"

namespace platform::gtk {

PartPeer::PartPeer(HWND window, HWND frame) : ChildPeer(gtk_drawing_area_new(), frame), window_(window) {
    GtkWidget* area = Widget();
    // A drawing area does not ask for pointer events by itself; without this mask the mouse
    // handlers below would stay silent.
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(OnEnter), this);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnPress), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(OnRelease), this);
    g_signal_connect(area, "realize", G_CALLBACK(OnRealize), this);
    ConnectToolTips(area, window_);
}

void PartPeer::ToolTipsChanged(const std::vector<ToolTip>& tips) {
    UpdateToolTips(Widget(), tips);
}

// The timer and the signals both carry this peer as their data, so both are cut off before it
// goes.
PartPeer::~PartPeer() {
    StopHoverTimer();
    g_signal_handlers_disconnect_by_data(Widget(), this);
}

void PartPeer::ContentChanged(const Image& content) {
    content_ = content;
    RegionPtr region = OpaqueRegion(content_);
    // A wholly transparent image gives an empty region, not a null one: the part then takes no
    // mouse at all, where null would lift the shape.
    gtk_widget_input_shape_combine_region(Widget(), region.get());
    gtk_widget_queue_draw(Widget());
}

// Asked on every move over the part; the display is only told of a change.
void PartPeer::CursorChanged(Cursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    ApplyCursor();
}

void PartPeer::ApplyCursor() {
    GdkWindow* window = gtk_widget_get_window(Widget());
    if (!window) return;  // applied again when realized
    if (cursor_ == Cursor::Hand) {
        ObjectRef<GdkCursor> hand(gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer"));
        gdk_window_set_cursor(window, hand.get());
    } else {
        gdk_window_set_cursor(window, nullptr);
    }
}

bool PartPeer::IsOpaqueAt(double x, double y) const {
    // The signs are tested before the cast, which cuts towards zero: x = -0.4 would otherwise
    // become column 0 and count as a hit.
    return x >= 0 && y >= 0 && content_.AlphaAt(static_cast<int>(x), static_cast<int>(y)) != 0;
}

void PartPeer::Send(unsigned msg, double x, double y) {
    platform::SendMessage(window_, msg, 0, Param::Of(Point{static_cast<int>(x), static_cast<int>(y)}));
}

void PartPeer::RestartHoverTimer() {
    StopHoverTimer();
    hoverTimer_ = g_timeout_add(kMouseHoverMs, OnHoverTimeout, this);
}

void PartPeer::StopHoverTimer() {
    // Zero stands for no timer, and the id is cleared as the source is removed, so stopping twice
    // is harmless.
    if (hoverTimer_ != 0) g_source_remove(std::exchange(hoverTimer_, 0));
}

gboolean PartPeer::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* peer = static_cast<PartPeer*>(self);
    // The surface borrows content_'s pixels and lives only for this paint; an empty image gives
    // none and nothing is drawn.
    if (SurfacePtr surface = SurfaceOf(peer->content_)) {
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_paint(cr);
    }
    return TRUE;
}

// Each message may run a handler that takes the part off the display, so
// nothing of the peer is touched after one is sent.
gboolean PartPeer::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    auto* peer = static_cast<PartPeer*>(self);
    if (!peer->inside_) return TRUE;  // a held button reports moves outside too
    peer->RestartHoverTimer();
    const HWND window = peer->window_;
    peer->Send(WM_SETCURSOR, event->x, event->y);
    platform::SendMessage(window, WM_MOUSEMOVE, 0,
                          Param::Of(Point{static_cast<int>(event->x), static_cast<int>(event->y)}));
    return TRUE;
}

gboolean PartPeer::OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer self) {
    auto* peer = static_cast<PartPeer*>(self);
    peer->inside_ = true;
    peer->RestartHoverTimer();
    peer->Send(WM_SETCURSOR, event->x, event->y);
    return TRUE;
}

gboolean PartPeer::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
    auto* peer = static_cast<PartPeer*>(self);
    peer->StopHoverTimer();
    // WM_MOUSELEAVE goes out only if an enter came before it, so a repeated leave sends nothing.
    if (!std::exchange(peer->inside_, false)) return TRUE;
    peer->Send(WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

gboolean PartPeer::OnPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    // GTK reports a double click as a further event after its two plain presses; dropping that one
    // leaves two WM_LBUTTONDOWN, not three.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return TRUE;
    static_cast<PartPeer*>(self)->Send(WM_LBUTTONDOWN, event->x, event->y);
    return TRUE;
}

gboolean PartPeer::OnRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* peer = static_cast<PartPeer*>(self);
    if (event->button != GDK_BUTTON_PRIMARY || !peer->IsOpaqueAt(event->x, event->y)) return TRUE;
    peer->Send(WM_LBUTTONUP, event->x, event->y);
    return TRUE;
}

gboolean PartPeer::OnHoverTimeout(gpointer self) {
    auto* peer = static_cast<PartPeer*>(self);
    // Forgotten before the send: this source ends with the return below, and the handler may
    // destroy the peer or start a new timer, whose id must not be overwritten.
    peer->hoverTimer_ = 0;
    peer->Send(WM_MOUSEHOVER, 0, 0);
    return G_SOURCE_REMOVE;
}

void PartPeer::OnRealize(GtkWidget*, gpointer self) {
    // A cursor chosen before the area had a window was only remembered; it reaches the display
    // here.
    static_cast<PartPeer*>(self)->ApplyCursor();
}

}  // namespace platform::gtk
