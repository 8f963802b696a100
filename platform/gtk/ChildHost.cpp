/*
 * Gets from a window handle to the host interface of its peer; a window that is gone, has no peer
 * or has one of another kind gives null.
 */
#include "platform/gtk/ChildHost.h"

namespace platform::gtk {

ChildHost* ChildHost::Of(HWND window) {
    MessageWindow* target = WindowFromHandle(window);
    return target ? dynamic_cast<ChildHost*>(target->Peer()) : nullptr;
}

GtkWindow* ToplevelHost::Of(HWND window) {
    MessageWindow* target = WindowFromHandle(window);
    auto* host = target ? dynamic_cast<ToplevelHost*>(target->Peer()) : nullptr;
    return host ? host->GtkToplevel() : nullptr;
}

}  // namespace platform::gtk
