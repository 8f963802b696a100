#include "platform/gtk/GtkDisplay.h"

#include <gtk/gtk.h>

#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/UiLoop.h"
#include "platform/gtk/ChildPeer.h"
#include "platform/gtk/DialogPeer.h"
#include "platform/gtk/FramePeer.h"
#include "platform/gtk/GtkLoopBackend.h"
#include "platform/gtk/GtkMessageBox.h"
#include "platform/gtk/GtkPopupMenu.h"
#include "platform/gtk/NativeControlPeer.h"
#include "platform/gtk/NativeStyle.h"
#include "platform/gtk/PartPeer.h"
#include "platform/gtk/StandalonePeer.h"
#include "platform/gtk/ToolTipPeer.h"
#include "platform/gtk/WebKitPage.h"

namespace platform::gtk {

Rect GtkDisplay::WorkArea() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // A display may name no primary monitor; the first one then stands in, and without any monitor
    // the headless area is used.
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return HeadlessDisplay::kWorkArea;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return {area.x, area.y, area.width, area.height};
}

std::unique_ptr<WindowPeer> GtkDisplay::CreateToplevel(MessageWindow& window) {
    return std::make_unique<FramePeer>(window.Handle());
}

std::unique_ptr<WindowPeer> GtkDisplay::CreateChild(MessageWindow& window, MessageWindow& frame) {
    if (!FramePeer::Of(frame.Handle())) return nullptr;  // a frame that is not on this display
    return std::make_unique<PartPeer>(window.Handle(), frame.Handle());
}

std::unique_ptr<Page> GtkDisplay::CreatePage(MessageWindow& host, MessageWindow* frame, const PageAccess& access) {
    auto page = std::make_unique<WebKitPage>(access);
    if (frame && FramePeer::Of(frame->Handle())) {
        // The peer adopts the reference it is given, and the page keeps its own:
        // give the peer one of its own, or the view is unreferenced twice.
        host.AttachPeer(std::make_unique<ChildPeer>(GTK_WIDGET(g_object_ref(page->View())), frame->Handle()));
    } else {
        // Without a frame, or with one that has no FramePeer, the page's view gets a toplevel peer
        // of its own instead of a place in a frame.
        host.AttachPeer(std::make_unique<StandalonePeer>(host.Handle(), page->View()));
    }
    return page;
}

std::unique_ptr<WindowPeer> GtkDisplay::CreateDialogFrame(MessageWindow& window) {
    return std::make_unique<DialogPeer>(window.Handle());
}

std::unique_ptr<ControlPeer> GtkDisplay::CreateControl(ControlWindow& control, MessageWindow& dialog) {
    if (!ChildHost::Of(dialog.Handle())) return nullptr;  // a dialog that is not on this display
    return std::make_unique<NativeControlPeer>(control, dialog.Handle());
}

std::unique_ptr<WindowPeer> GtkDisplay::CreateToolTip(MessageWindow&) {
    return std::make_unique<ToolTipPeer>();
}

PointerState GtkDisplay::QueryPointer() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return {};
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    gint x = 0;
    gint y = 0;
    GdkModifierType buttons{};
    gdk_window_get_device_position(root, pointer, &x, &y, &buttons);
    return {{x, y}, (buttons & GDK_BUTTON1_MASK) != 0};
}

namespace {

// The web engine paints the pages on the CPU and composites them with the
// graphics card, as it always did before it could paint with the card too.
// Painting with it gains flat pages nothing; without a graphics card
// (software GL) it made a new page window show its page five times later
// and held some 60 MB more in the web process. A value the user set stays.
// The web processes take it from the environment, so it is set here, before
// any of them or any other thread of ours starts.
void PaintPagesOnTheCpu() {
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace

bool StartGtkDisplay() {
    static bool started = false;
    if (started) return true;
    PaintPagesOnTheCpu();
    if (!gtk_init_check(nullptr, nullptr)) return false;
    UiLoop::Install(std::make_shared<UiLoop>(std::make_unique<GtkLoopBackend>()));
    InstallDisplay(std::make_shared<GtkDisplay>());
    SetMessageBoxService(std::make_shared<GtkMessageBox>());
    SetPopupMenuService(std::make_shared<GtkPopupMenu>());
    InstallNativeStyle();
    started = true;
    return true;
}

}  // namespace platform::gtk
