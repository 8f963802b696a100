#pragma once
// What a toplevel of ours on the display does alike, a plain dialog or a
// skinned frame: it owns its GtkWindow (the signals connected to the peer
// are disconnected before the window is destroyed), mirrors the window's
// text, enabled state and manners, and is shown only while it has a size.
// UI thread only.

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class ToplevelPeer : public WindowPeer, public ChildHost, public ToplevelHost {
public:
    ~ToplevelPeer() override;
    ToplevelPeer(const ToplevelPeer&) = delete;  // owns its GtkWindow
    ToplevelPeer& operator=(const ToplevelPeer&) = delete;

    void ShowChanged(bool visible) override;
    void EnableChanged(bool enabled) override;
    void TextChanged(const std::string& text) override;
    void Minimize() override;
    void OwnerChanged(HWND owner) override;
    void BringToFront() override;
    void TaskbarChanged(bool shown) override;
    void OpacityChanged(std::uint8_t alpha) override;
    void IconChanged(const Image& icon) override;

    GtkWidget* Toplevel() const { return toplevel_.get(); }
    GtkWindow* GtkToplevel() const override { return GTK_WINDOW(toplevel_.get()); }
    bool HasDrawn() const override { return drawn_; }
    unsigned DrawCount() const override { return draws_; }

protected:
    explicit ToplevelPeer(HWND window);

    // Shows the toplevel at its place while it is to be visible and has a
    // size; a toplevel shown again counts as not drawn until it is painted.
    void ApplyVisibility();
    // The toplevel has been painted.
    void NoteDrawn() {
        drawn_ = true;
        ++draws_;
    }

    HWND window_;
    ObjectRef<GtkWidget> toplevel_;
    Rect rect_;
    bool visible_ = false;
    bool drawn_ = false;
    unsigned draws_ = 0;
};

}  // namespace platform::gtk
