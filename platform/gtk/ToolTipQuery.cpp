/*
 * Answers GTK's tooltip queries from the window's own list of tips, found anew through its handle
 * on each query.
 */
#include "platform/gtk/ToolTipQuery.h"

#include <cstdint>

namespace platform::gtk {
namespace {

// The handle itself travels as the signal's data, so no window pointer is kept that could go
// stale.
gpointer HandleData(HWND window) {
    return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(window));
}

gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer data) {
    if (keyboard) return FALSE;  // the tips belong to places under the mouse
    const MessageWindow* window = WindowFromHandle(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(data)));
    // No window or no tip at this point both end in FALSE, which shows nothing.
    const ToolTip* tip = window ? window->ToolTipHit({x, y}) : nullptr;
    if (!tip) return FALSE;
    gtk_tooltip_set_text(tooltip, tip->text.c_str());
    if (tip->area) {
        GdkRectangle area{tip->area->x, tip->area->y, tip->area->width, tip->area->height};
        gtk_tooltip_set_tip_area(tooltip, &area);
    }
    return TRUE;
}

}  // namespace

void ConnectToolTips(GtkWidget* widget, HWND window) {
    g_signal_connect(widget, "query-tooltip", G_CALLBACK(OnQueryTooltip), HandleData(window));
}

void UpdateToolTips(GtkWidget* widget, const std::vector<ToolTip>& tips) {
    gtk_widget_set_has_tooltip(widget, !tips.empty());
    // Asks again at once, so a tip already up follows the change without a mouse move.
    if (!tips.empty()) gtk_widget_trigger_tooltip_query(widget);
}

}  // namespace platform::gtk
