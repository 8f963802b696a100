#pragma once
// The base of the page windows: a window showing one HTML page, from the
// skin folder or the service. The program talks with its page three ways:
//  - script calls: CallScript(name, args...) calls a global function of the
//    page and waits for its result (nullopt before the document is ready,
//    for a missing function or one that throws); PostScript(name, args...)
//    makes the same call without waiting, for calls whose result is not
//    used: calls run in the order they are made, and a posted call that
//    fails in the page is reported through ReportError;
//  - element clicks: the click map runs the handler of the clicked element's
//    id (the nearest element with an id, from the clicked one outwards);
//  - form fields: the value and checked state of an element by id;
//  - external methods: the dispatch map offers methods to the page as
//    window.external, with text and 16-bit integer arguments.
// Only skin pages and the service's pages get clicks and window.external.
// Handlers run on the UI thread; an exception that escapes one is reported
// through ReportError and goes no further.
//
// Created modeless with a parent, the page sits inside the parent's frame at
// its rectangle in the frame's coordinates; modal, it has a toplevel of its own.

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Page.h"
#include "ui/Dialog.h"
#include "ui/ExternalArgs.h"

class CDHtmlDialog : public CDialog {
public:
    // The browser host's flags, combined as the page windows name them:
    // 13 = no selection, no border, no scroll bars; 5 = scroll bars allowed.
    static constexpr unsigned DOCHOSTUIFLAG_DIALOG = 0x1;  // no text selection
    static constexpr unsigned DOCHOSTUIFLAG_NO3DBORDER = 0x4;
    static constexpr unsigned DOCHOSTUIFLAG_SCROLL_NO = 0x8;

    explicit CDHtmlDialog(platform::HWND parent = 0, std::string title = {});
    ~CDHtmlDialog() override;

    // The page; null while the window is not created.
    platform::Page* GetPage() const { return page_.get(); }

    void Navigate(const std::string& url);
    // A page of the skin's html folder.
    void NavigateLocal(const std::string& pageName);
    static std::string LocalPageUrl(const std::string& pageName);
    // The address last asked for.
    const std::string& GetCurrentUrl() const { return currentUrl_; }

    // Numbers go as decimal text.
    template <typename... Args>
    std::optional<std::string> CallScript(const std::string& name, const Args&... args) {
        return CallScriptArgs(name, {ScriptArg(args)...});
    }
    std::optional<std::string> CallScriptArgs(const std::string& name, std::vector<std::string> args);
    // False when there is no ready document (nothing is sent).
    template <typename... Args>
    bool PostScript(const std::string& name, const Args&... args) {
        return PostScriptArgs(name, {ScriptArg(args)...});
    }
    bool PostScriptArgs(const std::string& name, std::vector<std::string> args);

    void SetHostFlags(unsigned flags);
    // The local page shown instead, once per window, when a navigation fails.
    void SetErrorPage(std::string pageName) { errorPage_ = std::move(pageName); }
    bool HasShownErrorPage() const { return errorPageShown_; }
    // Which pages get the bridge, set before Create; by default the skin
    // folder and the service's origin.
    void SetPageAccess(platform::PageAccess access) { access_ = std::move(access); }

protected:
    void CreateOnDisplay(platform::Display& display) override;
    void OnDestroy() override;
    bool IsChildWindow() const override { return GetParent() != 0 && !IsModal(); }

    // The page's form fields by element id (the value property and the
    // checked state); nullopt or false when there is no page, no ready
    // bridged document or no such field.
    std::optional<std::string> GetElementValue(const std::string& id);
    bool SetElementValue(const std::string& id, const std::string& value);
    std::optional<bool> GetElementChecked(const std::string& id);
    bool SetElementChecked(const std::string& id, bool checked);

    // Click map.
    void AddClickHandler(std::string id, std::function<void()> handler);
    template <typename D>
    void AddClickHandler(std::string id, void (D::*handler)()) {
        D* self = static_cast<D*>(this);
        AddClickHandler(std::move(id), [self, handler] { (self->*handler)(); });
    }

    // Dispatch map. A method's parameters are std::string (by value or
    // const&) or short; a call with another number of arguments, or one that
    // does not convert, is reported and dropped.
    template <typename D, typename... A>
    void AddExternalMethod(std::string name, void (D::*method)(A...)) {
        static_assert(std::is_base_of_v<CDHtmlDialog, D>, "a method of a page window");
        D* self = static_cast<D*>(this);
        AddExternalHandler(std::move(name), sizeof...(A), [self, method](const std::vector<std::string>& args) {
            return CallExternal(self, method, args, std::index_sequence_for<A...>{});
        });
    }
    // window.external for a page that is offered no methods.
    void EnableExternal();

    // The document of a navigation has loaded.
    virtual void OnDocumentComplete(const std::string& url);
    // A navigation failed; the default shows the error page, once.
    virtual void OnNavigationFailed(const std::string& url, const std::string& error);
    // A key press (WM_KEYDOWN, key code) or right-button press before the
    // page sees it; true swallows it. The default lets everything through.
    virtual bool PreTranslateMessage(unsigned msg, unsigned key);
    // What the tab pages swallow: both right-button messages, Esc and Enter.
    static bool IsTabPageFilteredInput(unsigned msg, unsigned key);

private:
    using ExternalCall = std::function<bool(const std::vector<std::string>&)>;
    struct ExternalHandler {
        std::size_t arity;
        ExternalCall call;
    };

    static std::string ScriptArg(const std::string& text) { return text; }
    static std::string ScriptArg(const char* text) { return text ? text : ""; }
    template <std::integral T>
    static std::string ScriptArg(T value) {
        return std::to_string(value);
    }

    template <typename D, typename... A, std::size_t... I>
    static bool CallExternal(D* self, void (D::*method)(A...), const std::vector<std::string>& args,
                             std::index_sequence<I...>) {
        std::tuple<std::optional<std::decay_t<A>>...> values{ui::ExternalArgAs<std::decay_t<A>>(args[I])...};
        if (!(std::get<I>(values).has_value() && ...)) return false;
        (self->*method)(*std::move(std::get<I>(values))...);
        return true;
    }

    void AddExternalHandler(std::string name, std::size_t arity, ExternalCall call);
    std::optional<std::vector<std::string>> ExternalMethodNames() const;
    platform::PageFlags PageFlagsFor(unsigned hostFlags) const;

    void HandleDocumentComplete(const std::string& url);
    void HandleNavigationFailed(const std::string& url, const std::string& error);
    void HandleElementClick(const std::string& id);
    void HandleExternalCall(const std::string& method, const std::vector<std::string>& args);
    void HandlePostedScriptFailed(const std::string& name, const std::string& error);
    bool HandleInput(unsigned msg, unsigned key);

    std::unique_ptr<platform::Page> page_;
    std::optional<platform::PageAccess> access_;
    std::string currentUrl_;
    unsigned hostFlags_ = 0;
    std::string errorPage_;
    bool errorPageShown_ = false;
    bool externalEnabled_ = false;
    std::map<std::string, std::function<void()>> clickMap_;
    std::map<std::string, ExternalHandler> dispatchMap_;
};
