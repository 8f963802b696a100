/*
 * Simulates a page in memory: navigation clears the ready flag, and finishing a load sets it and
 * tells the host. Waited and posted script calls share one path that logs each call before looking
 * up its function, while host access to elements goes through one check of readiness and bridging.
 */
#include "platform/FakePage.h"

#include <algorithm>
#include <cstddef>

#include "platform/InputMessages.h"

namespace platform {

FakePage::FakePage(PageAccess access) : access_(std::move(access)) {}

void FakePage::Navigate(const std::string& url) {
    url_ = url;
    // Script calls and the host's element access fail from here until FinishLoad; functions and
    // elements survive the navigation.
    ready_ = false;
    navigations_.push_back(url);
}

std::optional<std::string> FakePage::CallScript(const std::string& name, const std::vector<std::string>& args) {
    return Run(name, args, true);
}

bool FakePage::PostScript(const std::string& name, const std::vector<std::string>& args) {
    if (!ready_) {
        // A call made too early is still logged, but false is the only signal: no failure notice
        // follows.
        calls_.push_back({name, args, false, false});
        return false;
    }
    // Looked up before the run, since the function may remove itself while running and the wrong
    // reason would then be reported.
    const bool known = functions_.count(name) != 0;
    if (!Run(name, args, false)) NotifyPostedScriptFailed(name, known ? "the function threw" : "no such function");
    return true;
}

std::optional<std::string> FakePage::Run(const std::string& name, const std::vector<std::string>& args, bool waited) {
    // An index stays right when the function makes further calls that grow calls_; a reference
    // could dangle after reallocation.
    const std::size_t index = calls_.size();
    // Logged as failed first, so the early returns below need no update and nested calls land
    // after their caller.
    calls_.push_back({name, args, false, waited});
    if (!ready_) return std::nullopt;
    auto found = functions_.find(name);
    if (found == functions_.end()) return std::nullopt;
    // Copied: the function may define or clear functions while it runs.
    Function function = found->second;
    std::optional<std::string> result = function(args);
    calls_[index].succeeded = result.has_value();
    return result;
}

std::vector<std::vector<std::string>> FakePage::CallsOf(const std::string& name) const {
    std::vector<std::vector<std::string>> result;
    for (const ScriptCall& call : calls_) {
        if (call.name == name && call.succeeded) result.push_back(call.args);
    }
    return result;
}

FakePage::Element* FakePage::Reachable(const std::string& id) {
    if (!ready_ || !Bridged()) return nullptr;
    auto found = elements_.find(id);
    return found == elements_.end() ? nullptr : &found->second;
}

std::optional<std::string> FakePage::GetElementValue(const std::string& id) {
    const Element* element = Reachable(id);
    if (!element) return std::nullopt;
    return element->value;
}

bool FakePage::SetElementValue(const std::string& id, const std::string& value) {
    Element* element = Reachable(id);
    if (!element) return false;
    element->value = value;
    return true;
}

std::optional<bool> FakePage::GetElementChecked(const std::string& id) {
    const Element* element = Reachable(id);
    if (!element) return std::nullopt;
    return element->checked;
}

bool FakePage::SetElementChecked(const std::string& id, bool checked) {
    Element* element = Reachable(id);
    if (!element) return false;
    element->checked = checked;
    return true;
}

void FakePage::SetElement(const std::string& id, std::string value, bool checked) {
    // Replaces the whole element, so leaving out checked clears an earlier tick.
    elements_[id] = {std::move(value), checked};
}

std::optional<std::string> FakePage::ElementValue(const std::string& id) const {
    // Reads the field even when the page is loading or not bridged, unlike GetElementValue.
    auto found = elements_.find(id);
    if (found == elements_.end()) return std::nullopt;
    return found->second.value;
}

std::optional<bool> FakePage::ElementChecked(const std::string& id) const {
    auto found = elements_.find(id);
    if (found == elements_.end()) return std::nullopt;
    return found->second.checked;
}

void FakePage::DefineFunction(const std::string& name, Function function) {
    functions_[name] = std::move(function);
}

void FakePage::DefineFunction(const std::string& name, std::string result) {
    functions_[name] = [result = std::move(result)](const std::vector<std::string>&) { return result; };
}

void FakePage::FinishLoad() {
    // Set before the notice so that the host can already call scripts while handling it.
    ready_ = true;
    NotifyDocumentComplete(url_);
}

void FakePage::FailLoad(const std::string& error) {
    ready_ = false;
    NotifyNavigationFailed(url_, error);
}

bool FakePage::ClickElement(const std::string& id) {
    // The id is not looked up in elements_, so a click needs no SetElement first.
    if (!Bridged()) return false;
    NotifyElementClick(id);
    return true;
}

bool FakePage::CallExternal(const std::string& method, const std::vector<std::string>& args) {
    // Methods never set count the same as an empty list: no call gets through.
    if (!Bridged() || !methods_) return false;
    if (std::find(methods_->begin(), methods_->end(), method) == methods_->end()) return false;
    NotifyExternalCall(method, args);
    return true;
}

bool FakePage::PressKey(unsigned key) {
    return FilterInput(WM_KEYDOWN, key);
}

bool FakePage::PressRightButton(bool doubleClick) {
    return FilterInput(doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, 0);
}

}  // namespace platform
