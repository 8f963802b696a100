#include "platform/gtk/DisplayProbe.h"

#include <gtk/gtk.h>

#include "platform/UiLoop.h"
#include "platform/gtk/FramePeer.h"
#include "platform/gtk/GObjectRef.h"
#include "platform/gtk/StandalonePeer.h"

namespace platform::gtk {
namespace {

FramePeer* ToplevelOf(const MessageWindow& window) {
    if (auto* frame = dynamic_cast<FramePeer*>(window.Peer())) return frame;
    if (auto* standalone = dynamic_cast<StandalonePeer*>(window.Peer())) return &standalone->Frame();
    return nullptr;
}

}  // namespace

void RunFor(std::chrono::milliseconds time) {
    UiLoop::Current().RunUntil([] { return false; }, time);
}

bool WaitUntilDrawn(const MessageWindow& toplevel, std::chrono::milliseconds limit) {
    const HWND handle = toplevel.Handle();
    auto drawn = [handle] {
        MessageWindow* window = WindowFromHandle(handle);
        FramePeer* frame = window ? ToplevelOf(*window) : nullptr;
        return frame && frame->HasDrawn();
    };
    if (!UiLoop::Current().RunUntil(drawn, limit)) return false;
    gdk_display_sync(gdk_display_get_default());
    RunFor(std::chrono::milliseconds(100));  // the children's first frames
    return true;
}

bool SaveScreenshot(const MessageWindow& toplevel, const std::string& path) {
    FramePeer* frame = ToplevelOf(toplevel);
    GdkWindow* window = frame ? gtk_widget_get_window(frame->Toplevel()) : nullptr;
    if (!window || !gdk_window_is_visible(window)) return false;
    gdk_display_sync(gdk_window_get_display(window));
    ObjectRef<GdkPixbuf> shot(gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                         gdk_window_get_height(window)));
    if (!shot) return false;
    return gdk_pixbuf_save(shot.get(), path.c_str(), "png", nullptr, nullptr) == TRUE;
}

}  // namespace platform::gtk
