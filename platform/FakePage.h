#pragma once
// The page of a headless run. It keeps what the host asked of it (the
// navigations, every script call, waited for or posted, the flags and the
// methods offered as window.external), answers script calls from functions a test defines, and
// lets a test play the page: finish or fail a load, click an element, call
// window.external, press keys. It follows the same rules as the real page:
// no script call before the document is ready, and only bridged pages reach
// the host with clicks and external calls. UI thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Page.h"

namespace platform {

class FakePage final : public Page {
public:
    struct ScriptCall {
        std::string name;
        std::vector<std::string> args;
        bool succeeded = false;
        // False for PostScript: the host did not wait for the result.
        bool waited = true;
    };
    // A script function of the page: its result, or nullopt when it throws.
    using Function = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;

    explicit FakePage(PageAccess access = {});

    // Page
    void Navigate(const std::string& url) override;
    std::string CurrentUrl() const override { return url_; }
    bool IsDocumentReady() const override { return ready_; }
    std::optional<std::string> CallScript(const std::string& name, const std::vector<std::string>& args) override;
    // Runs the function at once, as the page would run it before any later
    // call; a missing or throwing one is told as postedScriptFailed.
    bool PostScript(const std::string& name, const std::vector<std::string>& args) override;
    std::optional<std::string> GetElementValue(const std::string& id) override;
    bool SetElementValue(const std::string& id, const std::string& value) override;
    std::optional<bool> GetElementChecked(const std::string& id) override;
    bool SetElementChecked(const std::string& id, bool checked) override;
    void SetFlags(const PageFlags& flags) override { flags_ = flags; }
    void SetExternalMethods(std::optional<std::vector<std::string>> methods) override { methods_ = std::move(methods); }

    // What the host did.
    const std::vector<std::string>& Navigations() const { return navigations_; }
    const std::vector<ScriptCall>& ScriptCalls() const { return calls_; }
    // The calls of one function that got through, in order, waited for or not.
    std::vector<std::vector<std::string>> CallsOf(const std::string& name) const;
    const PageFlags& Flags() const { return flags_; }
    const std::optional<std::vector<std::string>>& ExternalMethods() const { return methods_; }
    const PageAccess& Access() const { return access_; }

    // The page's script.
    void DefineFunction(const std::string& name, Function function);
    // A function that returns the same text every time.
    void DefineFunction(const std::string& name, std::string result);
    void ClearFunctions() { functions_.clear(); }
    bool HasFunction(const std::string& name) const { return functions_.count(name) != 0; }

    // The page's form fields: an element with a value and a checked state,
    // as the user left them. A navigation keeps them, as if every page had
    // the same form; a test sets up the fields of the page it plays.
    void SetElement(const std::string& id, std::string value, bool checked = false);
    std::optional<std::string> ElementValue(const std::string& id) const;
    std::optional<bool> ElementChecked(const std::string& id) const;

    // Playing the page. Finishing or failing a load applies to the current address.
    void FinishLoad();
    void FailLoad(const std::string& error = "not found");
    // True when the click or call reached the host: the page is bridged (and
    // for external calls, offers the method).
    bool ClickElement(const std::string& id);
    bool CallExternal(const std::string& method, const std::vector<std::string>& args);
    // True when the host swallowed the key or right-button press.
    bool PressKey(unsigned key);
    bool PressRightButton(bool doubleClick = false);

private:
    struct Element {
        std::string value;
        bool checked = false;
    };

    bool Bridged() const { return IsBridgedUrl(url_, access_); }
    // Records the call and runs it; nullopt when it did not get through.
    std::optional<std::string> Run(const std::string& name, const std::vector<std::string>& args, bool waited);
    // The element the host may reach now: a ready, bridged document holding it.
    Element* Reachable(const std::string& id);

    PageAccess access_;
    std::string url_;
    bool ready_ = false;
    PageFlags flags_;
    std::optional<std::vector<std::string>> methods_;
    std::vector<std::string> navigations_;
    std::vector<ScriptCall> calls_;
    std::map<std::string, Function> functions_;
    std::map<std::string, Element> elements_;
};

}  // namespace platform
