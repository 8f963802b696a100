#pragma once
// A page window without a frame: a borderless toplevel of its own that its
// page view fills. UI thread only.

#include <gtk/gtk.h>

#include "platform/gtk/FramePeer.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class StandalonePeer final : public WindowPeer, public ToplevelHost {
public:
    StandalonePeer(HWND window, GtkWidget* view);
    ~StandalonePeer() override;

    void ShowChanged(bool visible) override { frame_.ShowChanged(visible); }
    void EnableChanged(bool enabled) override { frame_.EnableChanged(enabled); }
    void TextChanged(const std::string& text) override { frame_.TextChanged(text); }
    void GeometryChanged(const Rect& rect) override;
    void Minimize() override { frame_.Minimize(); }
    void OwnerChanged(HWND owner) override { frame_.OwnerChanged(owner); }
    void BringToFront() override { frame_.BringToFront(); }
    void TaskbarChanged(bool shown) override { frame_.TaskbarChanged(shown); }
    void OpacityChanged(std::uint8_t alpha) override { frame_.OpacityChanged(alpha); }
    void IconChanged(const Image& icon) override { frame_.IconChanged(icon); }

    FramePeer& Frame() { return frame_; }
    GtkWindow* GtkToplevel() const override { return frame_.GtkToplevel(); }
    bool HasDrawn() const override { return frame_.HasDrawn(); }
    unsigned DrawCount() const override { return frame_.DrawCount(); }

private:
    // Declared before view_, so it is built first and destroyed last, after the peer's reference
    // to the view is dropped.
    FramePeer frame_;
    ObjectRef<GtkWidget> view_;
};

}  // namespace platform::gtk
