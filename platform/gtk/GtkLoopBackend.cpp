/*
 * Both functions work on GLib's default main context: a wait runs a single iteration of it, and a
 * wake makes a blocked iteration return.
 */
#include "platform/gtk/GtkLoopBackend.h"

#include <glib.h>

namespace platform::gtk {

void GtkLoopBackend::WaitForWork(std::int64_t timeoutMs) {
    GMainContext* context = g_main_context_default();
    if (timeoutMs == 0) {
        g_main_context_iteration(context, FALSE);
        return;
    }
    // A timer source of our own bounds the wait; it dispatches nothing.
    GSource* limit = nullptr;
    if (timeoutMs > 0) {
        limit = g_timeout_source_new(static_cast<guint>(timeoutMs));
        g_source_set_callback(
            limit, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(limit, context);
    }
    g_main_context_iteration(context, TRUE);
    // When another event ends the iteration first, the timer is still attached, so it is destroyed
    // before our reference is dropped.
    if (limit) {
        g_source_destroy(limit);
        g_source_unref(limit);
    }
}

void GtkLoopBackend::Wake() {
    g_main_context_wakeup(g_main_context_default());
}

}  // namespace platform::gtk
