#include "platform/Window.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Handles count up from 1 and are never reused, so a message for a window
// that is gone can never reach a newer one.
std::atomic<HWND> g_nextHandle{1};

// The registry also guards each window's text, which FindWindow reads from
// any thread.
std::mutex g_registryMutex;

std::map<HWND, MessageWindow*>& Registry() {
    static std::map<HWND, MessageWindow*> windows;
    return windows;
}

}  // namespace

MessageWindow::MessageWindow(std::string title) : handle_(g_nextHandle++), text_(std::move(title)) {
    std::lock_guard lock(g_registryMutex);
    Registry().emplace(handle_, this);
}

MessageWindow::~MessageWindow() {
    std::lock_guard lock(g_registryMutex);
    Registry().erase(handle_);
}

LRESULT MessageWindow::OnMessage(unsigned, const Param&, const Param&) {
    return 0;
}

void MessageWindow::ShowWindow(bool visible) {
    visible_ = visible;
    if (visible) iconic_ = false;
    if (peer_) peer_->ShowChanged(visible);
}

void MessageWindow::EnableWindow(bool enabled) {
    enabled_ = enabled;
    if (peer_) peer_->EnableChanged(enabled);
}

void MessageWindow::SetWindowText(std::string text) {
    {
        std::lock_guard lock(g_registryMutex);
        text_ = std::move(text);
    }
    if (peer_) peer_->TextChanged(GetWindowText());
}

std::string MessageWindow::GetWindowText() const {
    std::lock_guard lock(g_registryMutex);
    return text_;
}

void MessageWindow::MoveWindow(int x, int y, int width, int height) {
    rect_ = {x, y, width, height};
    if (peer_) peer_->GeometryChanged(rect_);
}

void MessageWindow::UpdateLayeredWindow(Image content) {
    content_ = std::move(content);
    if (peer_) peer_->ContentChanged(content_);
}

void MessageWindow::SetCursor(Cursor cursor) {
    cursor_ = cursor;
    if (peer_) peer_->CursorChanged(cursor);
}

void MessageWindow::MinimizeWindow() {
    iconic_ = true;
    if (peer_) peer_->Minimize();
}

void MessageWindow::AttachPeer(std::unique_ptr<WindowPeer> peer) {
    // The old peer goes first, so two display widgets never show one window.
    peer_.reset();
    peer_ = std::move(peer);
    if (!peer_) return;
    peer_->TextChanged(GetWindowText());
    peer_->GeometryChanged(rect_);
    peer_->EnableChanged(enabled_);
    peer_->ContentChanged(content_);
    peer_->CursorChanged(cursor_);
    peer_->ShowChanged(visible_);
}

bool IsWindow(HWND handle) {
    std::lock_guard lock(g_registryMutex);
    return Registry().count(handle) != 0;
}

HWND FindWindow(const std::string& title) {
    std::lock_guard lock(g_registryMutex);
    for (const auto& [handle, window] : Registry()) {
        if (window->text_ == title) return handle;
    }
    return 0;
}

MessageWindow* WindowFromHandle(HWND handle) {
    std::lock_guard lock(g_registryMutex);
    auto it = Registry().find(handle);
    return it == Registry().end() ? nullptr : it->second;
}

}  // namespace platform
