#pragma once
// The yardstick of the script-call benchmarks: a bare WebKitGTK view in a
// window of its own that evaluates script text and iterates the main context
// until its callback, the least a program can do for one round trip into a
// page and back. Made and used on the UI thread, after the display started.
//
// (Benchmark code: it talks to GTK and WebKit directly, which the program's
// own code leaves to platform/gtk.)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/UiLoop.h"

namespace bench {

class BareWebKitView {
public:
    BareWebKitView(int x, int y, int width, int height)
        : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), view_(WEBKIT_WEB_VIEW(webkit_web_view_new())) {
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
        gtk_window_move(GTK_WINDOW(window_), x, y);
        gtk_widget_show_all(window_);
    }
    ~BareWebKitView() { gtk_widget_destroy(window_); }
    BareWebKitView(const BareWebKitView&) = delete;
    BareWebKitView& operator=(const BareWebKitView&) = delete;

    bool Load(const std::string& url, std::chrono::milliseconds limit) {
        bool loaded = false;
        const gulong handler = g_signal_connect(view_, "load-changed",
                                                G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                                    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                                }),
                                                &loaded);
        webkit_web_view_load_uri(view_, url.c_str());
        const bool done = platform::UiLoop::Current().RunUntil([&] { return loaded; }, limit);
        g_signal_handler_disconnect(view_, handler);
        return done;
    }

    // The script's value as text; nullopt when it threw.
    std::optional<std::string> Evaluate(const std::string& script) {
        Call call;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, OnDone, &call);
        GMainContext* context = g_main_context_default();
        while (!call.done) g_main_context_iteration(context, TRUE);
        return call.result;
    }

private:
    struct Call {
        bool done = false;
        std::optional<std::string> result;
    };

    static void OnDone(GObject* view, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) {
            char* text = jsc_value_to_string(value);
            call->result = text ? text : "";
            g_free(text);
            g_object_unref(value);
        }
        if (error) g_error_free(error);
        call->done = true;
    }

    GtkWidget* window_;  // owns the view
    WebKitWebView* view_;
};

}  // namespace bench
