#include "platform/gtk/FramePeer.h"

#include <algorithm>

#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "platform/gtk/ImageSurface.h"
#include "platform/gtk/KeyCodes.h"
#include "platform/gtk/ToolTipQuery.h"

namespace platform::gtk {

FramePeer::FramePeer(HWND window) : ToplevelPeer(window) {
    GtkWidget* top = toplevel_.get();
    gtk_window_set_decorated(GTK_WINDOW(top), FALSE);
    // Resizable, its size pinned by geometry hints (GeometryChanged): a window
    // that is not resizable takes its content's natural size, which a WebKit
    // view first shown after the window reports larger than its rectangle.
    gtk_window_set_resizable(GTK_WINDOW(top), TRUE);
    gtk_widget_set_app_paintable(top, TRUE);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(top))) gtk_widget_set_visual(top, rgba);
    gtk_widget_add_events(top, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(top), fixed_);
    gtk_widget_show(fixed_);
    g_signal_connect(top, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(top, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(top, "button-release-event", G_CALLBACK(OnRightButton), this);
    g_signal_connect(top, "key-press-event", G_CALLBACK(OnMenuKey), this);
    g_signal_connect(top, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(top, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(top, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(top, "key-press-event", G_CALLBACK(OnKeyPress), this);
    ConnectToolTips(top, window_);
}

FramePeer::~FramePeer() {
    if (shapeSource_) g_source_remove(shapeSource_);
}

FramePeer* FramePeer::Of(HWND window) {
    MessageWindow* target = WindowFromHandle(window);
    return target ? dynamic_cast<FramePeer*>(target->Peer()) : nullptr;
}

void FramePeer::GeometryChanged(const Rect& rect) {
    rect_ = rect;
    dragged_ = false;
    GtkWidget* top = toplevel_.get();
    const int width = std::max(rect.width, 1);
    const int height = std::max(rect.height, 1);
    gtk_widget_set_size_request(fixed_, width, height);
    // The frame keeps its size: a child shown later (a page window whose
    // view asks for more than its rectangle) must not make it grow.
    GdkGeometry size{};
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(top), nullptr, &size,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_resize(GTK_WINDOW(top), width, height);
    gtk_window_move(GTK_WINDOW(top), rect.x, rect.y);
    for (Child& child : children_) ApplyChild(child);
    UpdateInputShape();
    UpdatePendingShapesNow();
    ApplyVisibility();
}

void FramePeer::ShowChanged(bool visible) {
    if (visible) UpdatePendingShapesNow();
    ToplevelPeer::ShowChanged(visible);
}

void FramePeer::ContentChanged(const Image& content) {
    content_ = content;
    backgroundInput_.reset();
    backgroundShown_.reset();
    UpdateInputShape();
    gtk_widget_queue_draw(toplevel_.get());
}

void FramePeer::CursorChanged(Cursor) {
    // Frames keep the display's cursor; only parts ask for the hand.
}

void FramePeer::ToolTipsChanged(const std::vector<ToolTip>& tips) {
    UpdateToolTips(toplevel_.get(), tips);
}

void FramePeer::PlaceChild(GtkWidget* widget, const Rect& rect, bool visible) {
    auto found = std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.widget == widget; });
    if (found == children_.end()) {
        gtk_fixed_put(GTK_FIXED(fixed_), widget, rect.x, rect.y);
        children_.push_back({widget, rect, visible});
        found = children_.end() - 1;
    } else {
        found->rect = rect;
        found->visible = visible;
    }
    ApplyChild(*found);
    UpdateInputShape();
}

void FramePeer::RemoveChild(GtkWidget* widget) {
    auto found = std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.widget == widget; });
    if (found == children_.end()) return;
    children_.erase(found);
    if (gtk_widget_get_parent(widget) == fixed_) gtk_container_remove(GTK_CONTAINER(fixed_), widget);
    UpdateInputShape();
}

// A child is cut at the frame's edges, so it never makes the frame grow.
// One that takes keys (a page view, not a part) gets the frame's focus as
// it comes on: GTK gives a window's focus to a child only when the window
// itself is shown, and the pages arrive after their frame, so without this
// the keys would go nowhere until the pupil clicked into the page.
void FramePeer::ApplyChild(Child& child) {
    const int x = std::max(child.rect.x, 0);
    const int y = std::max(child.rect.y, 0);
    const int width = std::min(child.rect.x + child.rect.width, rect_.width) - x;
    const int height = std::min(child.rect.y + child.rect.height, rect_.height) - y;
    gtk_fixed_move(GTK_FIXED(fixed_), child.widget, x, y);
    if (child.visible && width > 0 && height > 0) {
        gtk_widget_set_size_request(child.widget, width, height);
        gtk_widget_show(child.widget);
        if (!child.shown && gtk_widget_get_can_focus(child.widget)) gtk_widget_grab_focus(child.widget);
        child.shown = true;
    } else {
        gtk_widget_hide(child.widget);
        child.shown = false;
    }
}

void FramePeer::UpdateInputShape() {
    // High priority: applied before the display draws or hands out events.
    if (!shapeSource_) shapeSource_ = g_idle_add_full(G_PRIORITY_HIGH, OnUpdateShapes, this, nullptr);
}

gboolean FramePeer::OnUpdateShapes(gpointer self) {
    auto* peer = static_cast<FramePeer*>(self);
    peer->shapeSource_ = 0;
    peer->ApplyShapes();
    return G_SOURCE_REMOVE;
}

void FramePeer::UpdatePendingShapesNow() {
    if (!shapeSource_) return;
    g_source_remove(shapeSource_);
    shapeSource_ = 0;
    ApplyShapes();
}

// The mouse reaches the frame where its background is not fully transparent
// and wherever a child is shown (the child decides for its own pixels).
// Without a compositor the transparent pixels would show black, so there the
// window's shape is cut to the pixels that are at least half opaque (a soft
// edge would show dark), and what lies beneath shows through.
void FramePeer::ApplyShapes() {
    GtkWidget* top = toplevel_.get();
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(top));
    if (!backgroundInput_) backgroundInput_ = OpaqueRegion(content_);
    if (!composited && !backgroundShown_) backgroundShown_ = OpaqueRegion(content_, 0, 0, 128);
    RegionPtr input(cairo_region_copy(backgroundInput_.get()));
    RegionPtr shown(composited ? nullptr : cairo_region_copy(backgroundShown_.get()));
    // A child (a close part in a corner) shows only within the background's
    // extents: its own clear pixels outside them would show black.
    cairo_rectangle_int_t extents{0, 0, rect_.width, rect_.height};
    if (shown && !cairo_region_is_empty(shown.get())) cairo_region_get_extents(shown.get(), &extents);
    for (const Child& child : children_) {
        if (!gtk_widget_get_visible(child.widget)) continue;
        cairo_rectangle_int_t area{child.rect.x, child.rect.y, child.rect.width, child.rect.height};
        cairo_region_union_rectangle(input.get(), &area);
        if (!shown) continue;
        if (gdk_rectangle_intersect(&area, &extents, &area)) cairo_region_union_rectangle(shown.get(), &area);
    }
    gtk_widget_input_shape_combine_region(top, input.get());
    gtk_widget_shape_combine_region(top, shown.get());
    inputShape_ = std::move(input);
    visibleShape_ = std::move(shown);
}

gboolean FramePeer::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* peer = static_cast<FramePeer*>(self);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    if (SurfacePtr surface = SurfaceOf(peer->content_)) {
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    peer->NoteDrawn();
    return FALSE;  // the children are drawn on top
}

gboolean FramePeer::OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    auto* peer = static_cast<FramePeer*>(self);
    if (event->button == GDK_BUTTON_SECONDARY) return OnRightButton(widget, event, self);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    // Presses that a child left unhandled (a page's) bubble up to here; only
    // the frame's own background drags.
    if (event->window != gtk_widget_get_window(widget)) return FALSE;
    const HWND window = peer->window_;
    platform::SendMessage(window, WM_LBUTTONDOWN, 0,
                          Param::Of(Point{static_cast<int>(event->x), static_cast<int>(event->y)}));
    if (FramePeer::Of(window) != peer) return TRUE;  // the handler took the window off the display
    peer->dragged_ = true;
    gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

// A right click on the frame's own background asks for the window menu, on
// the release, as a system menu opens, so the release does not land in the
// menu. Clicks on parts and pages are theirs.
gboolean FramePeer::OnRightButton(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    if (event->button != GDK_BUTTON_SECONDARY || event->window != gtk_widget_get_window(widget)) return FALSE;
    if (event->type == GDK_BUTTON_RELEASE) {
        const Point at{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
        platform::PostMessage(static_cast<FramePeer*>(self)->window_, WM_SYSCOMMAND,
                              static_cast<std::int64_t>(SC_MOUSEMENU), Param::Of(at));
    }
    return TRUE;
}

// Shift+F10 and the menu key ask for the window menu wherever the keyboard
// is in the frame: its pages show no menu of their own.
gboolean FramePeer::OnMenuKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool shiftF10 = event->keyval == GDK_KEY_F10 && modifiers == GDK_SHIFT_MASK;
    if (!shiftF10 && event->keyval != GDK_KEY_Menu) return FALSE;
    platform::PostMessage(static_cast<FramePeer*>(self)->window_, WM_SYSCOMMAND, static_cast<std::int64_t>(SC_KEYMENU));
    return TRUE;
}

// Esc and Enter in a frame without a focused child (a page has its own keys)
// go to the window, which decides; the toolkit's own meaning of Enter for a
// window (its default button) has no use here.
gboolean FramePeer::OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self) {
    if (gtk_window_get_focus(GTK_WINDOW(widget))) return FALSE;
    const std::optional<unsigned> key = KeyCodeOf(event->keyval);
    if (!key) return FALSE;
    platform::PostMessage(static_cast<FramePeer*>(self)->window_, WM_KEYDOWN, static_cast<std::int64_t>(*key));
    return TRUE;
}

// The window manager's close asks the window, which decides.
gboolean FramePeer::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    platform::PostMessage(static_cast<FramePeer*>(self)->window_, WM_CLOSE);
    return TRUE;
}

gboolean FramePeer::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    auto* peer = static_cast<FramePeer*>(self);
    if (!peer->dragged_) return FALSE;
    peer->rect_.x = event->x;
    peer->rect_.y = event->y;
    if (MessageWindow* window = WindowFromHandle(peer->window_)) window->NoteMovedByDisplay(peer->rect_);
    return FALSE;
}

// A minimise by the window manager (or the taskbar) is recorded in the
// window, which hears of it as WM_SIZE, as of its own minimise.
gboolean FramePeer::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
    const bool iconic = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    const HWND handle = static_cast<FramePeer*>(self)->window_;
    MessageWindow* window = WindowFromHandle(handle);
    if (!window || window->IsIconic() == iconic) return FALSE;
    window->NoteIconicByDisplay(iconic);
    platform::PostMessage(handle, WM_SIZE, static_cast<std::int64_t>(iconic ? SIZE_MINIMIZED : SIZE_RESTORED));
    return FALSE;
}

}  // namespace platform::gtk
