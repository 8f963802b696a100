#include "platform/FakePage.h"

#include <algorithm>
#include <cstddef>

#include "platform/InputMessages.h"

namespace platform {

FakePage::FakePage(PageAccess access) : access_(std::move(access)) {}

void FakePage::Navigate(const std::string& url) {
    url_ = url;
    ready_ = false;
    navigations_.push_back(url);
}

std::optional<std::string> FakePage::CallScript(const std::string& name, const std::vector<std::string>& args) {
    const std::size_t index = calls_.size();
    calls_.push_back({name, args, false});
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

void FakePage::DefineFunction(const std::string& name, Function function) {
    functions_[name] = std::move(function);
}

void FakePage::DefineFunction(const std::string& name, std::string result) {
    functions_[name] = [result = std::move(result)](const std::vector<std::string>&) { return result; };
}

void FakePage::FinishLoad() {
    ready_ = true;
    NotifyDocumentComplete(url_);
}

void FakePage::FailLoad(const std::string& error) {
    ready_ = false;
    NotifyNavigationFailed(url_, error);
}

bool FakePage::ClickElement(const std::string& id) {
    if (!Bridged()) return false;
    NotifyElementClick(id);
    return true;
}

bool FakePage::CallExternal(const std::string& method, const std::vector<std::string>& args) {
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
