#pragma once
// The display of the program: GTK windows and WebKit pages. StartGtkDisplay
// puts it in force at start when a display can be opened, together with a
// UI loop on GLib's main context and message boxes as GTK dialogs; without a
// display everything stays headless. Popup menus become GTK menus. Call it on the main thread, first.

#include <memory>

#include "platform/Display.h"

namespace platform::gtk {

class GtkDisplay final : public Display {
public:
    bool IsHeadless() const override { return false; }
    Rect WorkArea() const override;
    std::unique_ptr<WindowPeer> CreateToplevel(MessageWindow& window) override;
    std::unique_ptr<WindowPeer> CreateChild(MessageWindow& window, MessageWindow& frame) override;
    std::unique_ptr<Page> CreatePage(MessageWindow& host, MessageWindow* frame, const PageAccess& access) override;
    std::unique_ptr<WindowPeer> CreateDialogFrame(MessageWindow& window) override;
    std::unique_ptr<ControlPeer> CreateControl(ControlWindow& control, MessageWindow& dialog) override;
    std::unique_ptr<WindowPeer> CreateToolTip(MessageWindow& window) override;
    PointerState QueryPointer() const override;
};

// True when the gtk display is in force (now or from an earlier call).
bool StartGtkDisplay();

}  // namespace platform::gtk
