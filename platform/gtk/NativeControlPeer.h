#pragma once
// A native control inside its plain dialog: a GtkLabel, GtkButton,
// GtkProgressBar or GtkImage at the control's rectangle, showing its text,
// enabled and visible state, a bar's position and a picture's image. A button's click goes through the
// control (ControlWindow::Click), as a headless click does. UI thread only.

#include <gtk/gtk.h>

#include "platform/Control.h"
#include "platform/gtk/ChildPeer.h"

namespace platform::gtk {

class NativeControlPeer final : public ControlPeer {
public:
    NativeControlPeer(const ControlWindow& control, HWND dialog);
    ~NativeControlPeer() override;
    NativeControlPeer(const NativeControlPeer&) = delete;
    NativeControlPeer& operator=(const NativeControlPeer&) = delete;

    void ShowChanged(bool visible) override { place_.ShowChanged(visible); }
    void EnableChanged(bool enabled) override { place_.EnableChanged(enabled); }
    void TextChanged(const std::string& text) override;
    void GeometryChanged(const Rect& rect) override;
    void ToolTipsChanged(const std::vector<ToolTip>& tips) override;
    void ProgressChanged(int lower, int upper, int position) override;
    void ContentChanged(const Image& content) override;

    GtkWidget* Widget() const { return widget_; }

private:
    static void OnClicked(GtkButton* button, gpointer self);
    void ShowPicture();

    HWND control_;
    ControlKind kind_;
    GtkWidget* widget_;  // owned by place_
    Image picture_;
    Rect rect_;
    ChildPeer place_;
};

}  // namespace platform::gtk
