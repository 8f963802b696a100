/*
 * Keeps a widget placed in its frame as the window's rectangle and visibility change; both are
 * remembered, since the frame takes them together in one PlaceChild call.
 */
#include "platform/gtk/ChildPeer.h"

#include "platform/gtk/ChildHost.h"

namespace platform::gtk {

ChildPeer::ChildPeer(GtkWidget* widget, HWND frame) : widget_(widget), frame_(frame) {}

ChildPeer::~ChildPeer() {
    if (ChildHost* frame = ChildHost::Of(frame_)) frame->RemoveChild(widget_.get());
    // The frame gets the first chance to remove the widget along with its own record of it; this
    // covers a parent that remains, for instance when no frame was found.
    if (GtkWidget* parent = gtk_widget_get_parent(widget_.get())) {
        gtk_container_remove(GTK_CONTAINER(parent), widget_.get());
    }
}

void ChildPeer::ShowChanged(bool visible) {
    visible_ = visible;
    Place();
}

void ChildPeer::EnableChanged(bool enabled) {
    gtk_widget_set_sensitive(widget_.get(), enabled);
}

void ChildPeer::GeometryChanged(const Rect& rect) {
    rect_ = rect;
    Place();
}

void ChildPeer::Place() {
    if (ChildHost* frame = ChildHost::Of(frame_)) frame->PlaceChild(widget_.get(), rect_, visible_);
}

}  // namespace platform::gtk
