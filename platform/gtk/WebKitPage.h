#pragma once
// A page window's browser on the display: a WebKitWebView. Pages of the skin
// folder and the service's origin get the bridge script at document start;
// their messages reach the host only with the token of the document shown
// (a new one for each navigation) and while the view shows such a page. Script calls run as functions with their
// arguments as data and are waited for in a nested loop of the UI loop.
// Posted calls are not waited for: those made in one go (a window's step)
// are sent as one batch when the UI thread next looks at its events, or
// before anything else reaches the page, so every call keeps its order.
// Views share one ephemeral web context (nothing is written to disk) and,
// each related to one view that lives as long as the program, one web
// process; each keeps its own content manager, bridge and token.
// UI thread only; signals are disconnected before the view goes.

#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Page.h"
#include "platform/gtk/BridgeScript.h"
#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

class WebKitPage final : public Page {
public:
    // How long a script call may take before it counts as failed.
    static constexpr std::chrono::seconds kScriptCallLimit{10};

    explicit WebKitPage(PageAccess access);
    ~WebKitPage() override;
    WebKitPage(const WebKitPage&) = delete;
    WebKitPage& operator=(const WebKitPage&) = delete;

    void Navigate(const std::string& url) override;
    std::string CurrentUrl() const override;
    bool IsDocumentReady() const override { return ready_; }
    std::optional<std::string> CallScript(const std::string& name, const std::vector<std::string>& args) override;
    bool PostScript(const std::string& name, const std::vector<std::string>& args) override;
    std::optional<std::string> GetElementValue(const std::string& id) override;
    bool SetElementValue(const std::string& id, const std::string& value) override;
    std::optional<bool> GetElementChecked(const std::string& id) override;
    bool SetElementChecked(const std::string& id, bool checked) override;
    void SetFlags(const PageFlags& flags) override;
    void SetExternalMethods(std::optional<std::vector<std::string>> methods) override;

    GtkWidget* View() const { return GTK_WIDGET(view_.get()); }

    // Batches of posted calls sent by any page and not yet answered (their
    // answers come even after their page has gone).
    static unsigned PostedBatchesInFlight() { return batchesInFlight_; }

private:
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
    static void OnScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);
    static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
    static gboolean OnSendPosted(gpointer self);
    static void OnPostedCallsDone(GObject* view, GAsyncResult* result, gpointer batch);
    // Sends the posted calls not yet sent, as one call into the page.
    void SendPosted();

    // The parameters of a script call of the named function (a floating value).
    static GVariant* ScriptCallParameters(const std::string& name, const std::vector<std::string>& args);

    // Runs body as a function of the page with the named parameters
    // (a{sv}, a floating value, taken) and waits for its value: null when it threw,
    // the document went or the time ran out.
    ObjectRef<JSCValue> RunInPage(const char* body, GVariant* parameters);
    // Form fields are reached only in a ready, bridged document.
    bool FieldsReachable() const;
    // Runs a form-field function with "id" and, when named, one more
    // parameter (a floating value, taken).
    ObjectRef<JSCValue> RunOnElement(const char* body, const std::string& id, const char* name = nullptr,
                                     GVariant* value = nullptr);

    void InstallUserContent();
    // A token for the next document: installed before its navigation goes on,
    // so the document is made with it.
    void RenewToken();
    void HandleMessage(JSCValue* message);
    std::optional<int> HttpErrorStatus() const;

    PageAccess access_;
    PageFlags flags_;
    std::optional<std::vector<std::string>> methods_;
    std::string token_;          // what the next document gets
    std::string documentToken_;  // what the document shown got: the one accepted
    ObjectRef<WebKitUserContentManager> content_;
    ObjectRef<WebKitWebView> view_;
    bool ready_ = false;
    bool loadFailed_ = false;
    // The browser's own error page is loading or shown: its loads are no
    // documents of the host's.
    bool showingErrorPage_ = false;
    unsigned navigations_ = 0;
    // Posted calls waiting to be sent, and the idle source that sends them.
    std::vector<PostedCallText> posted_;
    guint sendPostedSource_ = 0;
    // What sent batches hold on to: this page, and null once it has gone,
    // since their answers may come after the view.
    std::shared_ptr<WebKitPage*> alive_;
    static inline unsigned batchesInFlight_ = 0;  // UI thread
};

}  // namespace platform::gtk
