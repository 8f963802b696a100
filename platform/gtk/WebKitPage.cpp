#include "platform/gtk/WebKitPage.h"

#include <cstdio>
#include <memory>
#include <random>

#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "platform/gtk/BridgeScript.h"
#include "platform/gtk/KeyCodes.h"

namespace platform::gtk {
namespace {

// A fresh secret per document: only the bridge of the view's page knows it.
std::string NewToken() {
    // Four 32-bit draws of eight hex digits each make 32 characters. The zero padding keeps the
    // length fixed: a draw of 42 becomes "0000002a". The ninth byte of part holds the terminator.
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    return token;
}

// The context is built when the first view asks for it and is kept until the process ends, so
// callers borrow the pointer and must not release it.
WebKitWebContext* SharedContext() {
    static ObjectRef<WebKitWebContext> context(webkit_web_context_new_ephemeral());
    return context.get();
}

// The view every page view is related to: it shows nothing and lives as long
// as the program, so all pages run in the one web process it keeps, and a
// new page window opens in a process that is up already.
WebKitWebView* RelatedView() {
    static ObjectRef<WebKitWebView> view(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedContext(), nullptr)));
    return view.get();
}

// Only a real string counts: a missing property (undefined) or a number comes back as empty text
// and is not converted, so callers cannot tell "absent" from "empty".
std::string PropertyText(JSCValue* object, const char* name) {
    ObjectRef<JSCValue> value(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return {};
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? text.get() : "";
}

// Unlike PropertyText, this converts each item to text, so the array ["a", 5] gives "a" and "5".
// An item without text still adds an empty entry, which keeps later arguments at their positions.
// Anything but an array gives an empty list.
std::vector<std::string> PropertyTexts(JSCValue* object, const char* name) {
    std::vector<std::string> texts;
    ObjectRef<JSCValue> array(jsc_value_object_get_property(object, name));
    if (!array || !jsc_value_is_array(array.get())) return texts;
    ObjectRef<JSCValue> length(jsc_value_object_get_property(array.get(), "length"));
    const int count = length ? jsc_value_to_int32(length.get()) : 0;
    for (int i = 0; i < count; ++i) {
        ObjectRef<JSCValue> item(jsc_value_object_get_property_at_index(array.get(), static_cast<guint>(i)));
        GCharPtr text(item ? jsc_value_to_string(item.get()) : nullptr);
        texts.emplace_back(text ? text.get() : "");
    }
    return texts;
}

// What a script call leaves for its caller, which may have stopped waiting.
struct ScriptCallState {
    // Set on success and on failure alike, as it is what RunInPage waits for; a failed call is
    // told apart by its null value.
    bool done = false;
    ObjectRef<JSCValue> value;  // null when the call failed
};

// Takes back the heap-allocated shared_ptr that RunInPage released into the call. Caller and
// callback each hold a reference, so either may finish first: after a timeout this one is the last
// and frees the state.
void OnScriptCallDone(GObject* view, GAsyncResult* asyncResult, gpointer data) {
    std::unique_ptr<std::shared_ptr<ScriptCallState>> state(static_cast<std::shared_ptr<ScriptCallState>*>(data));
    GError* rawError = nullptr;
    ObjectRef<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), asyncResult, &rawError));
    ErrorPtr error(rawError);
    if (!error) (*state)->value = std::move(value);
    (*state)->done = true;
    // Setting done does not by itself tell a sleeping loop that the condition in RunInPage has
    // changed, hence the wake-up when a loop is active.
    if (auto loop = UiLoop::Active()) loop->Wake();
}

// A batch of posted calls on its way: which page and document it was sent to.
struct PostedBatch {
    // Points to the cell shared with the page, not to the page itself. The destructor puts null
    // into the cell, so it can be read after the page has gone.
    std::shared_ptr<WebKitPage*> page;
    // The value of navigations_ at sending time; a different count on return means the host has
    // navigated since.
    unsigned navigation = 0;
};

// Keeps "no answer" apart from "empty answer": a failed call or a JavaScript null gives nullopt,
// while an empty string is a value.
std::optional<std::string> TextOf(JSCValue* value) {
    if (!value || !jsc_value_is_string(value)) return std::nullopt;
    GCharPtr text(jsc_value_to_string(value));
    return std::string(text ? text.get() : "");
}

// A GVariant string must be valid UTF-8, so bytes that are not become U+FFFD: 'a', 0xFF, 'b' turns
// into 'a', U+FFFD, 'b'. The result is a floating reference, which the builder it is added to
// takes over.
GVariant* ValidString(const std::string& text) {
    GCharPtr valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
    return g_variant_new_string(valid.get());
}

// The form-field functions; "id" and "value" or "checked" (the text "true"
// or "false": the call's parameters take no booleans) are their parameters.
// A checked state is a check box's or a radio button's only.
constexpr const char* kGetValue = R"JS(
const element = document.getElementById(id);
if (!element || !("value" in element)) return null;
return String(element.value);
)JS";
// Assigning value from script fires no input or change event, so the page's own listeners do not
// hear of it.
constexpr const char* kSetValue = R"JS(
const element = document.getElementById(id);
if (!element || !("value" in element)) return false;
element.value = value;
return true;
)JS";
// Every HTMLInputElement has a checked property whatever its type, so the type is tested instead
// of the property. Null says "not such a field", which differs from false for an unchecked box.
constexpr const char* kGetChecked = R"JS(
const element = document.getElementById(id);
if (!(element instanceof HTMLInputElement) || (element.type !== "checkbox" && element.type !== "radio")) return null;
return element.checked;
)JS";
constexpr const char* kSetChecked = R"JS(
const element = document.getElementById(id);
if (!(element instanceof HTMLInputElement) || (element.type !== "checkbox" && element.type !== "radio")) return false;
element.checked = (checked === "true");
return true;
)JS";

}  // namespace

WebKitPage::WebKitPage(PageAccess access)
    : access_(std::move(access)),
      token_(NewToken()),
      documentToken_(token_),
      content_(webkit_user_content_manager_new()),
      // Related to the one view, yet with a content manager of its own: its
      // bridge and token reach only its own pages.
      view_(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", RelatedView(), "user-content-manager",
                                         content_.get(), nullptr))),
      alive_(std::make_shared<WebKitPage*>(this)) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(content_.get(), (std::string("script-message-received::") + kBridgeChannel).c_str(),
                     G_CALLBACK(OnScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content_.get(), kBridgeChannel);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_.get(), "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view_.get(), "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    InstallUserContent();
}

// The cell is cleared first, so that answers still on their way find null instead of a page being
// torn down.
WebKitPage::~WebKitPage() {
    *alive_ = nullptr;
    // The idle source holds a raw pointer to this page and would otherwise fire after its
    // destruction.
    if (sendPostedSource_) g_source_remove(sendPostedSource_);
    // Stopping a load below can emit load-failed, which must no longer reach this object or the
    // host.
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(content_.get(), this);
    webkit_user_content_manager_unregister_script_message_handler(content_.get(), kBridgeChannel);
    webkit_web_view_stop_loading(view_.get());
    // A container holding the view has a reference of its own, so dropping ours would not take the
    // widget out of the window; destroying it does.
    gtk_widget_destroy(GTK_WIDGET(view_.get()));
}

void WebKitPage::Navigate(const std::string& url) {
    SendPosted();  // they were meant for the document shown now
    ready_ = false;
    showingErrorPage_ = false;
    ++navigations_;
    RenewToken();
    webkit_web_view_load_uri(view_.get(), url.c_str());
}

std::string WebKitPage::CurrentUrl() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri ? uri : "";
}

GVariant* WebKitPage::ScriptCallParameters(const std::string& name, const std::vector<std::string>& args) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "name", ValidString(name));
    // The arguments travel as one JSON text, so the dictionary holds two strings however many
    // arguments there are.
    g_variant_builder_add(&builder, "{sv}", "args", g_variant_new_string(JsonStringArray(args).c_str()));
    return g_variant_builder_end(&builder);
}

// Nullopt covers a document that is not ready, a call that failed or timed out, and a function
// that returned something other than a string.
std::optional<std::string> WebKitPage::CallScript(const std::string& name, const std::vector<std::string>& args) {
    if (!ready_) return std::nullopt;
    ObjectRef<JSCValue> value = RunInPage(ScriptCallBody(), ScriptCallParameters(name, args));
    return TextOf(value.get());
}

// True means queued, not run; a failure is told later through NotifyPostedScriptFailed. Three
// calls in a row share one idle source and leave as one batch of three.
bool WebKitPage::PostScript(const std::string& name, const std::vector<std::string>& args) {
    if (!ready_) return false;
    posted_.push_back({name, args});
    // High priority: sent before the page's own news is looked at.
    if (!sendPostedSource_) sendPostedSource_ = g_idle_add_full(G_PRIORITY_HIGH, OnSendPosted, this, nullptr);
    return true;
}

gboolean WebKitPage::OnSendPosted(gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    // The source ends when this returns, so its id is forgotten first; SendPosted would otherwise
    // try to remove it as if it were still pending.
    page->sendPostedSource_ = 0;
    page->SendPosted();
    return G_SOURCE_REMOVE;
}

void WebKitPage::SendPosted() {
    if (sendPostedSource_) {
        g_source_remove(sendPostedSource_);
        sendPostedSource_ = 0;
    }
    if (posted_.empty()) return;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "calls", g_variant_new_string(JsonPostedCalls(posted_).c_str()));
    posted_.clear();
    auto batch = std::make_unique<PostedBatch>(PostedBatch{alive_, navigations_});
    ++batchesInFlight_;
    // The callback owns the batch; it runs even when the view goes first.
    webkit_web_view_call_async_javascript_function(view_.get(), PostedCallsBody(), -1, g_variant_builder_end(&builder),
                                                   nullptr, nullptr, nullptr, OnPostedCallsDone, batch.release());
}

void WebKitPage::OnPostedCallsDone(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PostedBatch> batch(static_cast<PostedBatch*>(data));
    --batchesInFlight_;
    GError* rawError = nullptr;
    ObjectRef<JSCValue> failures(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &rawError));
    ErrorPtr error(rawError);
    WebKitPage* page = *batch->page;
    // A batch whose document has gone did not fail in a page of the host's.
    if (!page || page->navigations_ != batch->navigation) return;
    if (error) {
        page->NotifyPostedScriptFailed("(posted calls)", error->message ? error->message : "failed");
        return;
    }
    if (!failures || !jsc_value_is_array(failures.get())) return;
    ObjectRef<JSCValue> length(jsc_value_object_get_property(failures.get(), "length"));
    const int count = length ? jsc_value_to_int32(length.get()) : 0;
    for (int i = 0; i < count && *batch->page; ++i) {
        ObjectRef<JSCValue> failure(jsc_value_object_get_property_at_index(failures.get(), static_cast<guint>(i)));
        if (!failure || !jsc_value_is_object(failure.get())) continue;
        page->NotifyPostedScriptFailed(PropertyText(failure.get(), "name"), PropertyText(failure.get(), "error"));
    }
}

std::optional<std::string> WebKitPage::GetElementValue(const std::string& id) {
    if (!FieldsReachable()) return std::nullopt;
    ObjectRef<JSCValue> value = RunOnElement(kGetValue, id);
    return TextOf(value.get());
}

bool WebKitPage::SetElementValue(const std::string& id, const std::string& value) {
    if (!FieldsReachable()) return false;
    ObjectRef<JSCValue> done = RunOnElement(kSetValue, id, "value", ValidString(value));
    // A null value means the call failed or timed out, and counts as not set just like the
    // script's own false.
    return done && jsc_value_is_boolean(done.get()) && jsc_value_to_boolean(done.get());
}

// A text field or an unknown id makes the script return null and gives nullopt; an unchecked box
// gives false.
std::optional<bool> WebKitPage::GetElementChecked(const std::string& id) {
    if (!FieldsReachable()) return std::nullopt;
    ObjectRef<JSCValue> value = RunOnElement(kGetChecked, id);
    if (!value || !jsc_value_is_boolean(value.get())) return std::nullopt;
    return jsc_value_to_boolean(value.get()) != FALSE;
}

bool WebKitPage::SetElementChecked(const std::string& id, bool checked) {
    if (!FieldsReachable()) return false;
    ObjectRef<JSCValue> done = RunOnElement(kSetChecked, id, "checked",
                                            g_variant_new_string(checked ? "true" : "false"));
    return done && jsc_value_is_boolean(done.get()) && jsc_value_to_boolean(done.get());
}

// ready_ alone says only that some document finished loading; the address is checked at each call
// because the view can move to a page without the bridge.
bool WebKitPage::FieldsReachable() const {
    return ready_ && IsBridgedUrl(CurrentUrl(), access_);
}

ObjectRef<JSCValue> WebKitPage::RunOnElement(const char* body, const std::string& id, const char* name,
                                             GVariant* value) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "id", ValidString(id));
    if (name) g_variant_builder_add(&builder, "{sv}", name, value);
    return RunInPage(body, g_variant_builder_end(&builder));
}

// Makes an asynchronous WebKit call look synchronous: it starts the call and runs a nested loop
// until OnScriptCallDone sets done or the limit passes. Other events are handled meanwhile, so
// members may have changed by the time it returns; after the wait only locals are used.
ObjectRef<JSCValue> WebKitPage::RunInPage(const char* body, GVariant* parameters) {
    SendPosted();  // the page runs them first
    auto state = std::make_shared<ScriptCallState>();
    ObjectRef<GCancellable> cancel(g_cancellable_new());
    // The callback owns this copy; it runs even when the call is cancelled.
    auto callbackState = std::make_unique<std::shared_ptr<ScriptCallState>>(state);
    webkit_web_view_call_async_javascript_function(view_.get(), body, -1, parameters, nullptr, nullptr, cancel.get(),
                                                   OnScriptCallDone, callbackState.release());
    const bool answered = UiLoop::Current().RunUntil([&] { return state->done; }, kScriptCallLimit);
    if (!answered) {
        // Cancelling makes the callback come with an error; it then writes to a state nobody reads
        // any more and frees it.
        g_cancellable_cancel(cancel.get());
        return {};
    }
    return std::move(state->value);
}

// The context menu flag works at once, since OnContextMenu reads it at each event; the styles have
// to be installed anew.
void WebKitPage::SetFlags(const PageFlags& flags) {
    flags_ = flags;
    InstallUserContent();
}

void WebKitPage::SetExternalMethods(std::optional<std::vector<std::string>> methods) {
    methods_ = std::move(methods);
    InstallUserContent();
}

// In effect from the next navigation, as the scripts run at document start.
void WebKitPage::InstallUserContent() {
    WebKitUserContentManager* content = content_.get();
    webkit_user_content_manager_remove_all_scripts(content);
    webkit_user_content_manager_remove_all_style_sheets(content);
    // Documents of other hosts never get the bridge, nor its token.
    const std::vector<std::string> patterns = BridgeAddressPatterns(access_);
    if (!patterns.empty()) {
        std::vector<const char*> allowed;
        for (const std::string& pattern : patterns) allowed.push_back(pattern.c_str());
        allowed.push_back(nullptr);
        const std::string bridge = BridgeScript(access_, methods_, token_);
        WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed.data(),
                                                          nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    auto addStyle = [content](const char* css, WebKitUserContentInjectedFrames frames) {
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css, frames, WEBKIT_USER_STYLE_LEVEL_USER, nullptr,
                                                                  nullptr);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    };
    if (flags_.noSelection) addStyle(NoSelectionStyle(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    if (flags_.noScrollBars) addStyle(NoScrollBarsStyle(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
}

void WebKitPage::RenewToken() {
    token_ = NewToken();
    InstallUserContent();
}

// An HTTP error status of the main document, which the service's pages
// count as a failed navigation.
std::optional<int> WebKitPage::HttpErrorStatus() const {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view_.get());
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    if (!response) return std::nullopt;
    const std::string uri = CurrentUrl();
    // rfind from position 0 is a prefix test. Documents of other schemes have no HTTP status to
    // judge.
    if (uri.rfind("http:", 0) != 0 && uri.rfind("https:", 0) != 0) return std::nullopt;
    const guint status = webkit_uri_response_get_status_code(response);
    // A 404 is returned as 404, while 200 or 304 gives nullopt.
    if (status < 400) return std::nullopt;
    return static_cast<int>(status);
}

void WebKitPage::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    // The new document was made with the token installed last.
    if (event == WEBKIT_LOAD_COMMITTED) page->documentToken_ = page->token_;
    if (page->showingErrorPage_) return;
    if (event == WEBKIT_LOAD_STARTED) {
        page->ready_ = false;
        page->loadFailed_ = false;
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED || page->loadFailed_) return;
    const std::string url = page->CurrentUrl();
    if (auto status = page->HttpErrorStatus()) {
        page->NotifyNavigationFailed(url, "HTTP " + std::to_string(*status));
        return;
    }
    page->ready_ = true;
    page->NotifyDocumentComplete(url);
}

gboolean WebKitPage::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    // A navigation replaced by the next one has not failed.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    page->loadFailed_ = true;
    page->ready_ = false;
    // Shows whether the host navigated during the notification: 5 before and 6 after means it did,
    // and TRUE then keeps WebKit's error page from replacing the new load.
    const unsigned navigations = page->navigations_;
    page->NotifyNavigationFailed(uri ? uri : "", error ? error->message : "failed");
    if (page->navigations_ != navigations) return TRUE;  // the host shows a page of its own instead
    // From here OnLoadChanged ignores load events until the next Navigate clears the flag.
    page->showingErrorPage_ = true;
    return FALSE;  // the browser's own error page
}

void WebKitPage::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    static_cast<WebKitPage*>(self)->HandleMessage(webkit_javascript_result_get_js_value(result));
}

void WebKitPage::HandleMessage(JSCValue* message) {
    if (!message || !jsc_value_is_object(message)) return;
    if (PropertyText(message, "token") != documentToken_) return;
    if (!IsBridgedUrl(CurrentUrl(), access_)) return;
    const std::string kind = PropertyText(message, "kind");
    // The host's answer goes to the page at once; the host may have let the
    // page go meanwhile.
    const std::shared_ptr<WebKitPage*> alive = alive_;
    if (kind == "click") {
        const std::string id = PropertyText(message, "id");
        if (!id.empty()) NotifyElementClick(id);
    } else if (kind == "external") {
        NotifyExternalCall(PropertyText(message, "method"), PropertyTexts(message, "args"));
    }
    if (*alive) (*alive)->SendPosted();
}

gboolean WebKitPage::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self) {
    return static_cast<WebKitPage*>(self)->flags_.noContextMenu;
}

// The result decides whether the web view sees the key: TRUE stops it. Keypad Enter, for example,
// is offered to the filter as WM_KEYDOWN with VK_RETURN, while a letter goes straight to the page.
gboolean WebKitPage::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    const std::optional<unsigned> key = KeyCodeOf(event->keyval);
    if (!key) return FALSE;
    // Copied before the filter runs, because the host may close the window on Escape or Enter and
    // this page with it.
    const std::shared_ptr<WebKitPage*> alive = static_cast<WebKitPage*>(self)->alive_;
    const bool swallowed = static_cast<WebKitPage*>(self)->FilterInput(WM_KEYDOWN, *key);
    if (*alive) (*alive)->SendPosted();  // what the host answered, at once
    return swallowed;
}

// GDK sends a second plain press before the double-click event, so a right double click reaches
// the filter as WM_RBUTTONDOWN twice and then WM_RBUTTONDBLCLK.
gboolean WebKitPage::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->button != GDK_BUTTON_SECONDARY) return FALSE;
    if (event->type == GDK_BUTTON_PRESS) return static_cast<WebKitPage*>(self)->FilterInput(WM_RBUTTONDOWN, 0);
    if (event->type == GDK_2BUTTON_PRESS) return static_cast<WebKitPage*>(self)->FilterInput(WM_RBUTTONDBLCLK, 0);
    return FALSE;
}

// A navigation the page starts itself (a link, a form, a script) gets a new
// token too: the main document's answer is the last step before the
// document is made, and the default decision follows this handler.
gboolean WebKitPage::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
        webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        static_cast<WebKitPage*>(self)->RenewToken();
    }
    return FALSE;
}

// No page opens windows of its own.
GtkWidget* WebKitPage::OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    // A null widget makes WebKit drop the request, whether it came from window.open or from a link
    // with a new-window target.
    return nullptr;
}

}  // namespace platform::gtk
