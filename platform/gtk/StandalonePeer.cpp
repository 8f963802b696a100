/*
 * Places the frame on the screen and stretches the view over it.
 */
#include "platform/gtk/StandalonePeer.h"

namespace platform::gtk {

StandalonePeer::StandalonePeer(HWND window, GtkWidget* view)
    : frame_(window), view_(ObjectRef<GtkWidget>::Share(view)) {}

StandalonePeer::~StandalonePeer() {
    // Taken out while frame_ still exists; view_ keeps the widget alive meanwhile.
    frame_.RemoveChild(view_.get());
}

void StandalonePeer::GeometryChanged(const Rect& rect) {
    frame_.GeometryChanged(rect);
    frame_.PlaceChild(view_.get(), {0, 0, rect.width, rect.height}, true);
}

}  // namespace platform::gtk
