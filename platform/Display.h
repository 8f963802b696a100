#pragma once
// Where windows appear: the display backend chosen at start. The headless
// display (the default, and what tests use) gives windows no peers, so their
// recorded state is all there is, and gives page windows a FakePage. The gtk
// backend (platform/gtk/GtkDisplay.h) installs a display with real toplevels,
// parts and WebKit pages. Install once at start, before windows are created;
// windows are created on the UI thread.

#include <memory>

#include "platform/Control.h"
#include "platform/Page.h"
#include "platform/Window.h"

namespace platform {

// Where the pointer is on the screen and whether its left button is held.
struct PointerState {
    Point at;
    bool leftButton = false;
    bool operator==(const PointerState&) const = default;
};

class Display {
public:
    virtual ~Display() = default;

    virtual bool IsHeadless() const = 0;
    // The part of the screen windows may use, for centring.
    virtual Rect WorkArea() const = 0;

    // A borderless toplevel with per-pixel alpha, drawn from its layered
    // content; a press on its background drags it. Null: nothing to show.
    virtual std::unique_ptr<WindowPeer> CreateToplevel(MessageWindow& window) = 0;
    // A skinned part drawn from its layered content inside frame (a toplevel),
    // at its rectangle in frame's coordinates. It receives the mouse messages.
    virtual std::unique_ptr<WindowPeer> CreateChild(MessageWindow& window, MessageWindow& frame) = 0;
    // The page shown by host, inside frame at host's rectangle, or in a
    // toplevel of its own without one. Gives host its peer too.
    virtual std::unique_ptr<Page> CreatePage(MessageWindow& host, MessageWindow* frame, const PageAccess& access) = 0;
    // A plain dialog: a toplevel with the system's title bar and close box
    // that holds native controls. Null: nothing to show (headless).
    virtual std::unique_ptr<WindowPeer> CreateDialogFrame(MessageWindow&) { return nullptr; }
    // A native control inside its dialog (made by CreateDialogFrame), at its
    // rectangle in the dialog's coordinates.
    virtual std::unique_ptr<ControlPeer> CreateControl(ControlWindow&, MessageWindow&) { return nullptr; }
    // A tip's popup: a toplevel that shows the window's layered content at
    // its rectangle (screen coordinates), above the others, taking neither
    // the keyboard nor the mouse. Null: nothing to show (headless).
    virtual std::unique_ptr<WindowPeer> CreateToolTip(MessageWindow&) { return nullptr; }
    // The pointer now. Headless: the state a test set (SetHeadlessPointer).
    virtual PointerState QueryPointer() const;
};

class HeadlessDisplay final : public Display {
public:
    static constexpr Rect kWorkArea{0, 0, 1024, 768};

    bool IsHeadless() const override { return true; }
    Rect WorkArea() const override { return kWorkArea; }
    std::unique_ptr<WindowPeer> CreateToplevel(MessageWindow&) override { return nullptr; }
    std::unique_ptr<WindowPeer> CreateChild(MessageWindow&, MessageWindow&) override { return nullptr; }
    std::unique_ptr<Page> CreatePage(MessageWindow& host, MessageWindow* frame, const PageAccess& access) override;
};

// The display in force: the headless one until another is installed.
Display& CurrentDisplay();
// The pointer as the display in force sees it. UI thread.
PointerState QueryPointer();
// Where a headless display says the pointer is (tests); any thread.
void SetHeadlessPointer(PointerState state);
// Installs a display (null: the headless one) and returns the previous one.
std::shared_ptr<Display> InstallDisplay(std::shared_ptr<Display> display);

}  // namespace platform
