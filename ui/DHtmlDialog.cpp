#include "ui/DHtmlDialog.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "platform/InputMessages.h"
#include "ui/SkinFolder.h"

namespace {

platform::PageAccess DefaultAccess() {
    return {ui::SkinFolder(), platform::OriginOf(Settings::ServiceUrl() + "/")};
}

}  // namespace

CDHtmlDialog::CDHtmlDialog(platform::HWND parent, std::string title) : CDialog(parent, std::move(title)) {}

CDHtmlDialog::~CDHtmlDialog() {
    // Here, while OnDestroy still reaches this class: the page must go before
    // the members its events use.
    DestroyWindow();
}

void CDHtmlDialog::CreateOnDisplay(platform::Display& display) {
    if (!access_) access_ = DefaultAccess();
    platform::MessageWindow* frame = IsChildWindow() ? ParentFrame() : nullptr;
    page_ = display.CreatePage(*this, frame, *access_);
    page_->SetFlags(PageFlagsFor(hostFlags_));
    page_->SetExternalMethods(ExternalMethodNames());
    platform::PageEvents events;
    events.documentComplete = [this](const std::string& url) { HandleDocumentComplete(url); };
    events.navigationFailed = [this](const std::string& url, const std::string& error) {
        HandleNavigationFailed(url, error);
    };
    events.elementClick = [this](const std::string& id) { HandleElementClick(id); };
    events.externalCall = [this](const std::string& method, const std::vector<std::string>& args) {
        HandleExternalCall(method, args);
    };
    events.postedScriptFailed = [this](const std::string& name, const std::string& error) {
        HandlePostedScriptFailed(name, error);
    };
    events.inputFilter = [this](unsigned msg, unsigned key) { return HandleInput(msg, key); };
    page_->SetEvents(std::move(events));
}

void CDHtmlDialog::OnDestroy() {
    page_.reset();
}

void CDHtmlDialog::Navigate(const std::string& url) {
    currentUrl_ = url;
    if (page_) page_->Navigate(url);
}

void CDHtmlDialog::NavigateLocal(const std::string& pageName) {
    Navigate(LocalPageUrl(pageName));
}

std::string CDHtmlDialog::LocalPageUrl(const std::string& pageName) {
    return platform::FileUrl(ui::SkinFolder() + "html/" + pageName);
}

std::optional<std::string> CDHtmlDialog::CallScriptArgs(const std::string& name, std::vector<std::string> args) {
    if (!page_) return std::nullopt;
    return page_->CallScript(name, args);
}

bool CDHtmlDialog::PostScriptArgs(const std::string& name, std::vector<std::string> args) {
    return page_ && page_->PostScript(name, args);
}

// Nobody waits for a posted call, so its failure would otherwise go unseen.
// It arrives from the display's event handling, where nothing may escape.
void CDHtmlDialog::HandlePostedScriptFailed(const std::string& name, const std::string& error) {
    try {
        ReportError("void CDHtmlDialog::PostScript", GetWindowText() + ": " + name + ": " + error);
    } catch (...) {
        // a reporter that fails has nothing left to tell
    }
}

std::optional<std::string> CDHtmlDialog::GetElementValue(const std::string& id) {
    if (!page_) return std::nullopt;
    return page_->GetElementValue(id);
}

bool CDHtmlDialog::SetElementValue(const std::string& id, const std::string& value) {
    return page_ && page_->SetElementValue(id, value);
}

std::optional<bool> CDHtmlDialog::GetElementChecked(const std::string& id) {
    if (!page_) return std::nullopt;
    return page_->GetElementChecked(id);
}

bool CDHtmlDialog::SetElementChecked(const std::string& id, bool checked) {
    return page_ && page_->SetElementChecked(id, checked);
}

void CDHtmlDialog::SetHostFlags(unsigned flags) {
    hostFlags_ = flags;
    if (page_) page_->SetFlags(PageFlagsFor(flags));
}

// The browser's own context menu (reload, back) would undo the program's
// work on its pages, so no page window offers it.
platform::PageFlags CDHtmlDialog::PageFlagsFor(unsigned hostFlags) const {
    platform::PageFlags flags;
    flags.noContextMenu = true;
    flags.noSelection = (hostFlags & DOCHOSTUIFLAG_DIALOG) != 0;
    flags.noScrollBars = (hostFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0;
    return flags;
}

void CDHtmlDialog::AddClickHandler(std::string id, std::function<void()> handler) {
    clickMap_[std::move(id)] = std::move(handler);
}

void CDHtmlDialog::AddExternalHandler(std::string name, std::size_t arity, ExternalCall call) {
    dispatchMap_[std::move(name)] = {arity, std::move(call)};
    if (page_) page_->SetExternalMethods(ExternalMethodNames());
}

void CDHtmlDialog::EnableExternal() {
    externalEnabled_ = true;
    if (page_) page_->SetExternalMethods(ExternalMethodNames());
}

std::optional<std::vector<std::string>> CDHtmlDialog::ExternalMethodNames() const {
    if (!externalEnabled_ && dispatchMap_.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [name, handler] : dispatchMap_) names.push_back(name);
    return names;
}

void CDHtmlDialog::OnDocumentComplete(const std::string&) {}

void CDHtmlDialog::OnNavigationFailed(const std::string&, const std::string&) {
    if (errorPage_.empty() || errorPageShown_) return;
    errorPageShown_ = true;
    NavigateLocal(errorPage_);
}

bool CDHtmlDialog::PreTranslateMessage(unsigned, unsigned) {
    return false;
}

bool CDHtmlDialog::IsTabPageFilteredInput(unsigned msg, unsigned key) {
    if (msg == platform::WM_RBUTTONDOWN || msg == platform::WM_RBUTTONDBLCLK) return true;
    return msg == platform::WM_KEYDOWN && (key == platform::VK_ESCAPE || key == platform::VK_RETURN);
}

void CDHtmlDialog::HandleDocumentComplete(const std::string& url) {
    Guarded("void CDHtmlDialog::OnDocumentComplete", url, [&] { OnDocumentComplete(url); });
}

void CDHtmlDialog::HandleNavigationFailed(const std::string& url, const std::string& error) {
    Guarded("void CDHtmlDialog::OnNavigationFailed", url, [&] { OnNavigationFailed(url, error); });
}

void CDHtmlDialog::HandleElementClick(const std::string& id) {
    auto found = clickMap_.find(id);
    if (found == clickMap_.end()) return;  // an element the window does not answer
    // Copied: the handler may change the click map while it runs.
    std::function<void()> handler = found->second;
    Guarded("void CDHtmlDialog::OnElementClick", id, handler);
}

void CDHtmlDialog::HandleExternalCall(const std::string& method, const std::vector<std::string>& args) {
    auto found = dispatchMap_.find(method);
    if (found == dispatchMap_.end()) {
        ReportError("void CDHtmlDialog::OnExternalCall", "no method " + method);
        return;
    }
    ExternalHandler handler = found->second;
    if (args.size() != handler.arity) {
        ReportError("void CDHtmlDialog::OnExternalCall", method + ": " + std::to_string(args.size()) +
                                                             " arguments instead of " + std::to_string(handler.arity));
        return;
    }
    bool converted = true;
    Guarded("void CDHtmlDialog::OnExternalCall", method, [&] { converted = handler.call(args); });
    if (!converted) ReportError("void CDHtmlDialog::OnExternalCall", method + ": an argument of the wrong type");
}

bool CDHtmlDialog::HandleInput(unsigned msg, unsigned key) {
    return Guarded("BOOL CDHtmlDialog::PreTranslateMessage", std::to_string(msg),
                   [&] { return PreTranslateMessage(msg, key); });
}
