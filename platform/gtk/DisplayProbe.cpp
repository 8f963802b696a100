/*
 * Answers questions about what is on the screen by asking GTK, GDK and the X server rather than
 * the window objects' own records. A window or handle is first turned into its peer by
 * dynamic_cast, and a peer of the wrong kind gives false, null, zero or nullopt instead of an
 * error. The waits run the UI loop until a condition holds or their limit runs out, so handlers
 * run meanwhile and widgets can come and go. WaitUntilDrawn hands its remaining time to
 * WaitUntilPainted, which passes through loading, page frames and a toplevel drawing in that
 * order. Server state is read back after gdk_display_sync where requests still under way would
 * matter.
 */
#include "platform/gtk/DisplayProbe.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/UiLoop.h"
#include "platform/gtk/ChildHost.h"
#include "platform/gtk/ChildPeer.h"
#include "platform/gtk/FramePeer.h"
#include "platform/gtk/GObjectRef.h"
#include "platform/gtk/NativeControlPeer.h"
#include "platform/gtk/WebKitPage.h"

namespace platform::gtk {
namespace {

// Frees the list cells only. The widgets in the lists GTK returns here still belong to their
// containers or to the toolkit, so they must not be unreferenced.
struct ListDeleter {
    void operator()(GList* list) const { g_list_free(list); }
};
using ObjectList = std::unique_ptr<GList, ListDeleter>;

// Null covers both a window without a peer and one whose peer is a toplevel; AsksForToolTips
// relies on that to try the toplevel next.
GtkWidget* ChildWidgetOf(const MessageWindow& window) {
    if (auto* child = dynamic_cast<ChildPeer*>(window.Peer())) return child->Widget();
    if (auto* control = dynamic_cast<NativeControlPeer*>(window.Peer())) return control->Widget();
    return nullptr;
}

// The first label's text under widget.
std::optional<std::string> LabelTextIn(GtkWidget* widget) {
    // A label with empty text still counts as found and ends the depth-first search; nullopt means
    // there is no label at all.
    if (GTK_IS_LABEL(widget)) return std::string(gtk_label_get_text(GTK_LABEL(widget)));
    if (!GTK_IS_CONTAINER(widget)) return std::nullopt;
    ObjectList children(gtk_container_get_children(GTK_CONTAINER(widget)));
    for (GList* child = children.get(); child; child = child->next) {
        if (auto text = LabelTextIn(GTK_WIDGET(child->data))) return text;
    }
    return std::nullopt;
}

// Looked up from the handle at each use, so that code which has run the loop gets null rather than
// a stale pointer if the window has gone.
ToplevelHost* ToplevelHostOf(HWND handle) {
    MessageWindow* window = WindowFromHandle(handle);
    return window ? dynamic_cast<ToplevelHost*>(window->Peer()) : nullptr;
}

// The page views on the screen under widget.
void CollectShownViews(GtkWidget* widget, std::vector<WebKitWebView*>& views) {
    // An unmapped widget cuts off its whole subtree. A view that is off the screen renders no
    // frames, so waiting for it would use up the time limit.
    if (!gtk_widget_get_mapped(widget)) return;
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        views.push_back(WEBKIT_WEB_VIEW(widget));
        return;
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    ObjectList children(gtk_container_get_children(GTK_CONTAINER(widget)));
    for (GList* child = children.get(); child; child = child->next) CollectShownViews(GTK_WIDGET(child->data), views);
}

// Resolves at the page's third frame after the call, once the page knows it
// is on the screen (a view just shown is told so after it is mapped, and
// renders nothing for the screen before). What the page changed goes into
// the first frame; a page begins a frame only once the compositor is done
// with the one before, so by the third that first frame has been rendered
// and handed to the view.
constexpr const char* kThreeFrames = R"JS(
if (document.visibilityState !== "visible") {
  await new Promise(shown => document.addEventListener("visibilitychange", function seen() {
    if (document.visibilityState !== "visible") return;
    document.removeEventListener("visibilitychange", seen);
    shown();
  }));
}
const frame = () => new Promise(next => requestAnimationFrame(next));
await frame();
await frame();
await frame();
return true;
)JS";

// Counts the script calls not yet answered. It is shared between the waiter and the callbacks,
// because an answer may come after the waiter has timed out and returned.
struct FrameWait {
    int pending = 0;
};

void OnFramesDone(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes over the heap-allocated shared_ptr made for this one call, so the count lives until
    // the last callback is done with it.
    std::unique_ptr<std::shared_ptr<FrameWait>> wait(static_cast<std::shared_ptr<FrameWait>*>(data));
    GError* error = nullptr;
    // The call must be finished even though its value is not used. A failed call, for instance
    // from a page that went away, counts as answered too, so it cannot hold up the waiter.
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result,
                                                                                &error)) {
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    --(*wait)->pending;
    // The waiter's condition changed outside its own check, so the loop is woken to look again.
    // There may be no active loop any more when a late answer arrives.
    if (auto loop = UiLoop::Active()) loop->Wake();
}

// The tooltip window on the screen with a text, or null.
GtkWidget* ShownToolTipWindow() {
    ObjectList toplevels(gtk_window_list_toplevels());
    for (GList* item = toplevels.get(); item; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        // The type is private to GTK and has no public check macro, hence the comparison by name.
        // A mapped tip without text is passed over.
        if (std::string(G_OBJECT_TYPE_NAME(window)) != "GtkTooltipWindow" || !gtk_widget_get_mapped(window)) continue;
        auto text = LabelTextIn(window);
        if (text && !text->empty()) return window;
    }
    return nullptr;
}

// The popup menu's toplevel on the screen, or null.
GtkWidget* ShownMenuWindow() {
    ObjectList toplevels(gtk_window_list_toplevels());
    for (GList* item = toplevels.get(); item; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) return GTK_WIDGET(item->data);
    }
    return nullptr;
}

gboolean NoteDrawn(GtkWidget*, cairo_t*, gpointer drawn) {
    *static_cast<bool*>(drawn) = true;
    // FALSE lets the drawing go on to other handlers.
    return FALSE;
}

// Runs the UI loop until the toolkit's own window (a tip, a menu) has been
// painted again.
bool WaitUntilWindowPainted(GtkWidget* window, std::chrono::milliseconds limit) {
    if (!window) return false;
    // Running the loop may make the toolkit drop the window, so a reference keeps the pointer
    // valid for the disconnect below.
    ObjectRef<GtkWidget> held(ObjectRef<GtkWidget>::Share(window));
    bool drawn = false;
    const gulong handler = g_signal_connect_after(window, "draw", G_CALLBACK(NoteDrawn), &drawn);
    gtk_widget_queue_draw(window);
    const bool painted = UiLoop::Current().RunUntil([&] { return drawn; }, limit);
    // The handler writes to a local variable, so it has to be gone before this function returns,
    // on a timeout as well.
    g_signal_handler_disconnect(window, handler);
    gdk_display_sync(gdk_display_get_default());
    return painted;
}

}  // namespace

std::optional<ShownToolTip> CurrentToolTip() {
    if (GtkWidget* window = ShownToolTipWindow()) {
        // The text is present: the window was chosen for having it, and the loop has not run
        // since.
        auto text = LabelTextIn(window);
        ShownToolTip tip{*text, {}};
        gtk_window_get_position(GTK_WINDOW(window), &tip.rect.x, &tip.rect.y);
        gtk_window_get_size(GTK_WINDOW(window), &tip.rect.width, &tip.rect.height);
        return tip;
    }
    return std::nullopt;
}

std::optional<Rect> ShownPopupMenu() {
    ObjectList toplevels(gtk_window_list_toplevels());
    for (GList* item = toplevels.get(); item; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
        GdkWindow* shown = gtk_widget_get_window(window);
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(window) || !shown) continue;
        Rect rect;
        // The origin is in root window coordinates, so the result can be passed to SaveScreenArea
        // as it is.
        gdk_window_get_origin(shown, &rect.x, &rect.y);
        rect.width = gdk_window_get_width(shown);
        rect.height = gdk_window_get_height(shown);
        return rect;
    }
    return std::nullopt;
}

bool AsksForToolTips(const MessageWindow& window) {
    GtkWidget* widget = ChildWidgetOf(window);
    if (!widget) {
        auto* host = dynamic_cast<ToplevelHost*>(window.Peer());
        widget = host ? GTK_WIDGET(host->GtkToplevel()) : nullptr;
    }
    return widget && gtk_widget_get_has_tooltip(widget);
}

bool WaitUntilToolTipPainted(std::chrono::milliseconds limit) {
    return WaitUntilWindowPainted(ShownToolTipWindow(), limit);
}

bool WaitUntilMenuPainted(std::chrono::milliseconds limit) {
    return WaitUntilWindowPainted(ShownMenuWindow(), limit);
}

bool HandleDisplayEventsSoFar(std::chrono::milliseconds limit) {
    gdk_display_sync(gdk_display_get_default());  // what the server had is with us now
    // The condition is an empty queue, not a marker, so events that arrive during the wait are
    // waited for too, and a steady stream of them can use up the limit.
    return UiLoop::Current().RunUntil([] { return !gdk_events_pending(); }, limit);
}

void RunFor(std::chrono::milliseconds time) {
    // The condition never holds, so only the time ends the run.
    UiLoop::Current().RunUntil([] { return false; }, time);
}

bool IsDrawn(const MessageWindow& toplevel) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    return host && host->HasDrawn();
}

bool WaitUntilDrawn(const MessageWindow& toplevel, std::chrono::milliseconds limit) {
    const HWND handle = toplevel.Handle();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Captures the handle and not the peer, since handlers run by the loop may destroy the window
    // between two checks.
    auto drawn = [handle] {
        ToplevelHost* host = ToplevelHostOf(handle);
        return host && host->HasDrawn();
    };
    if (!UiLoop::Current().RunUntil(drawn, limit)) return false;
    // Both stages share one limit: of 1000 ms, a first drawing that took 300 leaves about 700 for
    // the pages. The floor of 1 ms keeps a used-up deadline from passing zero or a negative time
    // on.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    return WaitUntilPainted(toplevel, std::max(left, std::chrono::milliseconds(1)));
}

bool WaitUntilPainted(const MessageWindow& toplevel, std::chrono::milliseconds limit) {
    const HWND handle = toplevel.Handle();
    ToplevelHost* host = ToplevelHostOf(handle);
    if (!host) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A page still loading draws once it has loaded, into another document.
    auto shownViews = [handle] {
        std::vector<WebKitWebView*> views;
        if (ToplevelHost* now = ToplevelHostOf(handle)) CollectShownViews(GTK_WIDGET(now->GtkToplevel()), views);
        return views;
    };
    // With no view shown this holds at once, and a plain dialog goes straight on to its toplevel's
    // drawing.
    auto loaded = [&] {
        for (WebKitWebView* view : shownViews()) {
            if (webkit_web_view_is_loading(view)) return false;
        }
        return true;
    };
    if (!UiLoop::Current().RunUntil(loaded, limit)) return false;
    // Collected again because views may have come or gone while the loop ran. The pointers are
    // used before it runs again.
    const std::vector<WebKitWebView*> views = shownViews();
    auto wait = std::make_shared<FrameWait>();
    for (WebKitWebView* view : views) {
        ++wait->pending;
        // A length of -1 means the script is null-terminated. Each call gets its own heap copy of
        // the shared_ptr, which OnFramesDone deletes.
        webkit_web_view_call_async_javascript_function(view, kThreeFrames, -1, nullptr, nullptr, nullptr, nullptr,
                                                       OnFramesDone, new std::shared_ptr<FrameWait>(wait));
    }
    const auto framesLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
    if (!UiLoop::Current().RunUntil([&] { return wait->pending == 0; },
                                    std::max(framesLeft, std::chrono::milliseconds(1)))) {
        return false;
    }
    // The views' frames are in; the toplevel paints them at its next drawing.
    host = ToplevelHostOf(handle);
    if (!host) return false;
    // Read before the drawing is queued, with no loop run in between, so the drawing asked for
    // cannot be missed. Only a difference is tested, so the counter may wrap.
    const unsigned before = host->DrawCount();
    gtk_widget_queue_draw(GTK_WIDGET(host->GtkToplevel()));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    const bool painted = UiLoop::Current().RunUntil(
        [&] {
            ToplevelHost* now = ToplevelHostOf(handle);
            return now && now->DrawCount() != before;
        },
        std::max(left, std::chrono::milliseconds(1)));
    // Makes the server work through the drawing requests, so that a screenshot taken next reads
    // the new pixels.
    gdk_display_sync(gdk_display_get_default());
    return painted;
}

bool SaveScreenshot(const MessageWindow& toplevel, const std::string& path) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    GdkWindow* window = host ? gtk_widget_get_window(GTK_WIDGET(host->GtkToplevel())) : nullptr;
    if (!window || !gdk_window_is_visible(window)) return false;
    gdk_display_sync(gdk_window_get_display(window));
    ObjectRef<GdkPixbuf> shot(
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window)));
    if (!shot) return false;
    // The first nullptr ends the list of key and value options for the PNG writer; the second
    // drops error details, so a bad path shows only as false.
    return gdk_pixbuf_save(shot.get(), path.c_str(), "png", nullptr, nullptr) == TRUE;
}

bool SaveScreenArea(const Rect& area, const std::string& path) {
    // Reading from the root window takes in whatever lies in the area, including windows of other
    // programs.
    GdkWindow* root = gdk_get_default_root_window();
    gdk_display_sync(gdk_window_get_display(root));
    ObjectRef<GdkPixbuf> shot(gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height));
    if (!shot) return false;
    return gdk_pixbuf_save(shot.get(), path.c_str(), "png", nullptr, nullptr) == TRUE;
}

std::optional<Rect> ScreenRectOf(const MessageWindow& toplevel) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    GdkWindow* window = host ? gtk_widget_get_window(GTK_WIDGET(host->GtkToplevel())) : nullptr;
    if (!window || !gdk_window_is_visible(window)) return std::nullopt;
    gdk_display_sync(gdk_window_get_display(window));
    Rect rect;
    gdk_window_get_origin(window, &rect.x, &rect.y);
    rect.width = gdk_window_get_width(window);
    rect.height = gdk_window_get_height(window);
    return rect;
}

std::optional<Rect> ScreenRectOfChild(const MessageWindow& child) {
    GtkWidget* widget = ChildWidgetOf(child);
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    // gtk_widget_get_toplevel returns the topmost ancestor even when that is no window, as for a
    // widget not yet placed in one, hence the second check.
    GdkWindow* window = top && gtk_widget_is_toplevel(top) ? gtk_widget_get_window(top) : nullptr;
    if (!window || !gtk_widget_get_mapped(widget)) return std::nullopt;
    gint x = 0;
    gint y = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return std::nullopt;
    Rect rect;
    gdk_window_get_origin(window, &rect.x, &rect.y);
    // The offset within the toplevel is added to its screen origin: a window at 100,50 with the
    // child at 20,30 inside it gives 120,80.
    rect.x += x;
    rect.y += y;
    rect.width = gtk_widget_get_allocated_width(widget);
    rect.height = gtk_widget_get_allocated_height(widget);
    return rect;
}

bool MenuShown() {
    return ShownMenuWindow() != nullptr;
}

unsigned PostedCallsInFlight() {
    return WebKitPage::PostedBatchesInFlight();
}

namespace {

// The rectangles are cairo's own split into bands, not the ones that were united. Joining 0,0 size
// 10x20 with 10,10 size 10x10 gives 0,0 size 10x10 and 0,10 size 20x10.
std::vector<Rect> RectsOf(const cairo_region_t* region) {
    std::vector<Rect> rects;
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    return rects;
}

}  // namespace

std::optional<FrameShapeRects> FrameShapesOf(const MessageWindow& frame) {
    const FramePeer* peer = FramePeer::Of(frame.Handle());
    // While an update is pending, the stored regions are those of the state before the change.
    // Before the first ApplyShapes there is no input region at all.
    if (!peer || peer->ShapeUpdatePending() || !peer->InputShape()) return std::nullopt;
    FrameShapeRects shapes;
    shapes.input = RectsOf(peer->InputShape());
    // ApplyShapes stores no visible region under a compositor, and shown then stays nullopt, which
    // differs from an empty list: that would mean nothing shows.
    if (peer->VisibleShape()) shapes.shown = RectsOf(peer->VisibleShape());
    return shapes;
}

unsigned long XWindowOf(const MessageWindow& toplevel) {
    auto* host = dynamic_cast<ToplevelHost*>(toplevel.Peer());
    GdkWindow* window = host ? gtk_widget_get_window(GTK_WIDGET(host->GtkToplevel())) : nullptr;
    // The type check comes first because an XID exists only under GDK's X11 backend; on another
    // one the result is 0.
    return window && GDK_IS_X11_WINDOW(window) ? gdk_x11_window_get_xid(window) : 0;
}

}  // namespace platform::gtk
