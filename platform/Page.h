#pragma once
// A page window's browser: shows one HTML page, calls its script functions
// and tells its host what the page does. Two kinds: FakePage (headless,
// tests) and the gtk backend's WebKit page. Pages of the skin folder and of
// the service's origin get the bridge (element clicks, window.external);
// other pages are shown but can reach nothing of the host.
//
// UI thread only. Events arrive on the UI thread, from inside the display's
// event handling or a nested loop (CallScript waits in one; PostScript does
// not wait).

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Which pages get the bridge.
struct PageAccess {
    std::string skinFolder;     // absolute folder; file pages under it
    std::string serviceOrigin;  // "http://host:port"; empty: none
};

// What the host lets the browser do, for the next navigation on.
struct PageFlags {
    bool noContextMenu = false;
    bool noSelection = false;   // text cannot be selected (editable fields still can)
    bool noScrollBars = false;  // the document itself shows no scroll bars
    bool operator==(const PageFlags&) const = default;
};

struct PageEvents {
    // The main document of a navigation has loaded, once per navigation.
    std::function<void(const std::string& url)> documentComplete;
    // A navigation failed (not reachable, no such file, an HTTP error status).
    std::function<void(const std::string& url, const std::string& error)> navigationFailed;
    // A click inside the element with this id: the nearest one with an id.
    std::function<void(const std::string& id)> elementClick;
    // window.external.<method>(args...), each argument as text.
    std::function<void(const std::string& method, const std::vector<std::string>& args)> externalCall;
    // A call made with PostScript failed in the page: there was no such
    // function or it threw. Nobody waited for it, so this is the only news of it.
    std::function<void(const std::string& name, const std::string& error)> postedScriptFailed;
    // Asked before the page sees a key press (WM_KEYDOWN, key code) or a right
    // button press (WM_RBUTTONDOWN, WM_RBUTTONDBLCLK; key 0); true swallows it.
    std::function<bool(unsigned msg, unsigned key)> inputFilter;
};

class Page {
public:
    virtual ~Page() = default;

    virtual void Navigate(const std::string& url) = 0;
    // The address of the document shown or being loaded.
    virtual std::string CurrentUrl() const = 0;
    // True from document complete until the next navigation starts.
    virtual bool IsDocumentReady() const = 0;

    // Calls the page's global function name with the texts as arguments and
    // waits for it. Its result as text ("" for none), or nullopt when no
    // document is ready, there is no such function or it throws.
    virtual std::optional<std::string> CallScript(const std::string& name, const std::vector<std::string>& args) = 0;
    // The same call without waiting for it, for calls whose result the host
    // does not use. Calls reach the page in the order they are made, waited
    // for or not, so a later CallScript sees what an earlier PostScript did.
    // False when no document is ready (nothing is sent); a failure in the
    // page comes later as PageEvents::postedScriptFailed.
    virtual bool PostScript(const std::string& name, const std::vector<std::string>& args) = 0;

    // The form fields of bridged pages, by element id: the value property
    // (inputs, text areas, lists, buttons) and the checked state (check
    // boxes, radio buttons). nullopt or false when no document is ready, the
    // page is not bridged, there is no such element or it has no such
    // property. A value set is the text as given, never read as markup.
    virtual std::optional<std::string> GetElementValue(const std::string& id) = 0;
    virtual bool SetElementValue(const std::string& id, const std::string& value) = 0;
    virtual std::optional<bool> GetElementChecked(const std::string& id) = 0;
    virtual bool SetElementChecked(const std::string& id, bool checked) = 0;

    virtual void SetFlags(const PageFlags& flags) = 0;
    // The methods of window.external for bridged pages; nullopt: no
    // window.external of ours at all (an empty list gives an empty object).
    virtual void SetExternalMethods(std::optional<std::vector<std::string>> methods) = 0;

    void SetEvents(PageEvents events) { events_ = std::move(events); }

protected:
    void NotifyDocumentComplete(const std::string& url) const;
    void NotifyNavigationFailed(const std::string& url, const std::string& error) const;
    void NotifyElementClick(const std::string& id) const;
    void NotifyExternalCall(const std::string& method, const std::vector<std::string>& args) const;
    void NotifyPostedScriptFailed(const std::string& name, const std::string& error) const;
    bool FilterInput(unsigned msg, unsigned key) const;

private:
    PageEvents events_;
};

// "scheme://host[:port]" of an absolute http(s) address, lower case, without
// a default port (as a browser writes an origin), or "".
std::string OriginOf(const std::string& url);

// The file:// address of an absolute path: every byte but letters, digits,
// "/", "-", "_", ".", "~" percent-encoded, as a browser writes it.
std::string FileUrl(const std::string& path);

// True for pages that get the bridge: file pages inside the skin folder
// (no "..", no encoded tricks) and pages of the service's origin.
bool IsBridgedUrl(const std::string& url, const PageAccess& access);

}  // namespace platform
