#pragma once
// A widget that shows a child window inside its frame (or dialog): it follows the
// window's rectangle (in the frame's coordinates), visibility and enabled
// state. The frame is looked up by handle each time, so a frame that went
// first is simply no longer there. Holds its own reference to the widget
// and takes it out of the frame when it goes. UI thread only.

#include <gtk/gtk.h>

#include "platform/Window.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class ChildPeer : public WindowPeer {
public:
    ChildPeer(GtkWidget* widget, HWND frame);
    ~ChildPeer() override;
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    void ShowChanged(bool visible) override;
    void EnableChanged(bool enabled) override;
    void TextChanged(const std::string&) override {}
    void GeometryChanged(const Rect& rect) override;

    GtkWidget* Widget() const { return widget_.get(); }

protected:
    const Rect& Geometry() const { return rect_; }

private:
    void Place();

    ObjectRef<GtkWidget> widget_;
    HWND frame_;
    Rect rect_;
    bool visible_ = false;
};

}  // namespace platform::gtk
