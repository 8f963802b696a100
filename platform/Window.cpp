/*
 * Keeps the state of each window in its MessageWindow object and passes changes on to the attached
 * peer, if there is one. A setter stores the new value before it tells the peer, so a window
 * without a display still holds it and AttachPeer can replay it later. The constructor enters the
 * object in a registry keyed by handle and the destructor takes it out, which is what the lookups
 * by handle and title rest on. One mutex covers both that registry and the window texts.
 */
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Handles count up from 1 and are never reused, so a message for a window
// that is gone can never reach a newer one.
std::atomic<HWND> g_nextHandle{1};
std::atomic<HWND> g_foreground{0};

// The registry also guards each window's text, which FindWindow reads from
// any thread.
std::mutex g_registryMutex;

// Call it with g_registryMutex held, as its callers here do. Being a local static, the map is
// built on first use, whatever the order in which global objects are constructed.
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
    // Showing ends the minimised state; hiding leaves it as it was.
    if (visible) iconic_ = false;
    if (peer_) peer_->ShowChanged(visible);
}

void MessageWindow::EnableWindow(bool enabled) {
    enabled_ = enabled;
    if (peer_) peer_->EnableChanged(enabled);
}

void MessageWindow::SetWindowText(std::string text) {
    {
        // The lock ends with this block because GetWindowText below takes the same mutex, which is
        // not recursive; holding on to it would deadlock.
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

void MessageWindow::SetToolTip(unsigned id, std::string text, std::optional<Rect> area) {
    // Dropping the old entry and appending the new one makes a tip that is set again the last in
    // the list, so it wins over overlapping tips in ToolTipHit. The peer hears only of the
    // finished list.
    RemoveToolTipQuietly(id);
    tips_.push_back({id, std::move(text), area});
    if (peer_) peer_->ToolTipsChanged(tips_);
}

void MessageWindow::RemoveToolTip(unsigned id) {
    // An id that has no tip changes nothing, so the peer is not told.
    if (RemoveToolTipQuietly(id) && peer_) peer_->ToolTipsChanged(tips_);
}

void MessageWindow::ClearToolTips() {
    tips_.clear();
    if (peer_) peer_->ToolTipsChanged(tips_);
}

bool MessageWindow::RemoveToolTipQuietly(unsigned id) {
    auto found = std::find_if(tips_.begin(), tips_.end(), [id](const ToolTip& tip) { return tip.id == id; });
    if (found == tips_.end()) return false;
    tips_.erase(found);
    return true;
}

std::optional<std::string> MessageWindow::ToolTipAt(Point point) const {
    const ToolTip* tip = ToolTipHit(point);
    if (!tip) return std::nullopt;
    return tip->text;
}

// Goes from the newest tip to the oldest. The first rectangle that holds the point decides at
// once, and if its text is empty the result is null, even over a whole-window tip. Right and
// bottom edges are outside: x 10 with width 20 covers 10 to 29. The pointer leads into tips_, so
// it lasts only until the tips change.
const ToolTip* MessageWindow::ToolTipHit(Point point) const {
    const ToolTip* whole = nullptr;
    for (auto tip = tips_.rbegin(); tip != tips_.rend(); ++tip) {
        if (!tip->area) {
            if (!whole) whole = &*tip;
            continue;
        }
        const Rect& r = *tip->area;
        if (point.x >= r.x && point.y >= r.y && point.x < r.x + r.width && point.y < r.y + r.height) {
            return tip->text.empty() ? nullptr : &*tip;
        }
    }
    return whole && !whole->text.empty() ? whole : nullptr;
}

void MessageWindow::SetOwnerWindow(HWND owner) {
    // A window named as its own owner is recorded as having none.
    owner_ = owner == handle_ ? 0 : owner;
    if (peer_) peer_->OwnerChanged(owner_);
}

void MessageWindow::BringToFront() {
    g_foreground = handle_;
    if (peer_) peer_->BringToFront();
}

void MessageWindow::SetShowInTaskbar(bool shown) {
    inTaskbar_ = shown;
    if (peer_) peer_->TaskbarChanged(shown);
}

void MessageWindow::SetWindowOpacity(std::uint8_t alpha) {
    opacity_ = alpha;
    if (peer_) peer_->OpacityChanged(alpha);
}

void MessageWindow::SetIcon(Image icon) {
    icon_ = std::move(icon);
    if (peer_) peer_->IconChanged(icon_);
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
    peer_->ToolTipsChanged(tips_);
    peer_->OwnerChanged(owner_);
    peer_->TaskbarChanged(inTaskbar_);
    peer_->OpacityChanged(opacity_);
    peer_->IconChanged(icon_);
    // Visibility comes last, so the peer already has the text, place and content when it is told
    // to show.
    peer_->ShowChanged(visible_);
}

HWND GetForegroundWindow() {
    // Destroying a window does not clear g_foreground, so the handle is checked here. Once the
    // front window is gone the result is 0, not the window that was in front before it.
    const HWND front = g_foreground;
    return IsWindow(front) ? front : 0;
}

bool IsWindow(HWND handle) {
    std::lock_guard lock(g_registryMutex);
    return Registry().count(handle) != 0;
}

HWND FindWindow(const std::string& title) {
    std::lock_guard lock(g_registryMutex);
    // The map runs in ascending handle order, which is order of creation, so of several windows
    // with the same text the oldest is returned.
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
