#pragma once
// Windows as C++ objects that receive messages. Each window gets a handle at
// construction that is never given to another window in this process, and
// is findable by handle and by title until its destructor runs. Windows are
// created, used and destroyed on the UI thread; IsWindow and FindWindow may
// be asked from any thread.
//
// The window's visible and enabled state, text, geometry, layered content
// and cursor live here, so a headless run records them; a display backend
// mirrors them onto a real widget through a WindowPeer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/InputMessages.h"
#include "platform/Param.h"

namespace platform {

// A window handle; 0 is no window.
using HWND = std::uint64_t;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

enum class Cursor {
    Default,  // whatever the display shows there
    Hand,
};

// A tip the display shows while the mouse rests on the window: over the
// whole window, or over one rectangle of it (window coordinates). The id
// tells a window's tips apart.
struct ToolTip {
    unsigned id = 0;
    std::string text;
    std::optional<Rect> area;
    bool operator==(const ToolTip&) const = default;
};

// The display side of a window. Told of every change of the recorded state.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void ShowChanged(bool visible) = 0;
    virtual void EnableChanged(bool enabled) = 0;
    virtual void TextChanged(const std::string& text) = 0;
    virtual void GeometryChanged(const Rect& rect) = 0;
    // What a skinned window shows: an image with per-pixel alpha.
    virtual void ContentChanged(const Image&) {}
    virtual void CursorChanged(Cursor) {}
    virtual void Minimize() {}
    virtual void ToolTipsChanged(const std::vector<ToolTip>&) {}
    // Window manners; children ignore them.
    virtual void OwnerChanged(HWND) {}
    virtual void BringToFront() {}
    virtual void TaskbarChanged(bool) {}
    virtual void OpacityChanged(std::uint8_t) {}
    virtual void IconChanged(const Image&) {}
};

class MessageWindow {
public:
    // The title is the window's text, by which FindWindow finds it.
    explicit MessageWindow(std::string title = {});
    virtual ~MessageWindow();
    // Registered by address, so neither copyable nor movable.
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND Handle() const { return handle_; }

    // Handles a message; the result goes back to a sender. The default
    // handles nothing and returns 0.
    virtual LRESULT OnMessage(unsigned msg, const Param& wParam, const Param& lParam);

    void ShowWindow(bool visible);
    bool IsWindowVisible() const { return visible_; }
    void EnableWindow(bool enabled);
    bool IsWindowEnabled() const { return enabled_; }
    void SetWindowText(std::string text);
    std::string GetWindowText() const;
    void MoveWindow(int x, int y, int width, int height);
    Rect GetWindowRect() const { return rect_; }

    // The whole look of a skinned window; transparent pixels are see-through
    // and do not take the mouse.
    void UpdateLayeredWindow(Image content);
    const Image& GetLayeredContent() const { return content_; }
    void SetCursor(Cursor cursor);
    Cursor GetCursor() const { return cursor_; }
    // Minimised until shown again.
    void MinimizeWindow();
    bool IsIconic() const { return iconic_; }

    // Tips: one per id; setting an id again replaces its text and area. The
    // tip at a point is the last set one whose area holds it, else a tip of
    // the whole window; an empty text shows nothing.
    void SetToolTip(unsigned id, std::string text, std::optional<Rect> area = std::nullopt);
    void RemoveToolTip(unsigned id);
    void ClearToolTips();
    const std::vector<ToolTip>& GetToolTips() const { return tips_; }
    std::optional<std::string> ToolTipAt(Point point) const;
    // The tip shown at the point, or null (none, or an empty text).
    const ToolTip* ToolTipHit(Point point) const;

    // Window manners of a toplevel. An owned window stays above its owner
    // (0: none). BringToFront raises it and gives it the keyboard; the last
    // window brought there is GetForegroundWindow(). A window out of the
    // taskbar has no button there. Opacity is a constant alpha over the whole
    // window (255: opaque), as a fade-in uses. The icon is the window's in
    // the title bar, the taskbar and the task switcher.
    void SetOwnerWindow(HWND owner);
    HWND GetOwnerWindow() const { return owner_; }
    void BringToFront();
    void SetShowInTaskbar(bool shown);
    bool IsShownInTaskbar() const { return inTaskbar_; }
    void SetWindowOpacity(std::uint8_t alpha);
    std::uint8_t GetWindowOpacity() const { return opacity_; }
    void SetIcon(Image icon);
    const Image& GetIcon() const { return icon_; }

    // Hands the window to a display peer (null: none), which first gets the
    // current state; the previous peer goes.
    void AttachPeer(std::unique_ptr<WindowPeer> peer);
    WindowPeer* Peer() const { return peer_.get(); }
    // For the display: the user moved the window (dragged it). Recorded
    // without telling the peer, which made the move itself.
    void NoteMovedByDisplay(const Rect& rect) { rect_ = rect; }
    // For the display: the user (or the window manager) minimised the window
    // or brought it back. Recorded without telling the peer.
    void NoteIconicByDisplay(bool iconic) { iconic_ = iconic; }

private:
    friend HWND FindWindow(const std::string& title);
    bool RemoveToolTipQuietly(unsigned id);

    const HWND handle_;
    bool visible_ = false;
    bool enabled_ = true;
    bool iconic_ = false;
    std::string text_;
    Rect rect_;
    Image content_;
    Cursor cursor_ = Cursor::Default;
    std::vector<ToolTip> tips_;
    HWND owner_ = 0;
    bool inTaskbar_ = true;
    std::uint8_t opacity_ = 255;
    Image icon_;
    std::unique_ptr<WindowPeer> peer_;
};

// True while a window with this handle exists.
bool IsWindow(HWND handle);

// The window last brought to the front that still exists, or 0.
HWND GetForegroundWindow();

// The first-created window whose text equals the title, or 0.
HWND FindWindow(const std::string& title);

// The window with this handle, or null. UI thread only: the pointer is valid
// until the window is destroyed, which happens on that thread.
MessageWindow* WindowFromHandle(HWND handle);

}  // namespace platform
