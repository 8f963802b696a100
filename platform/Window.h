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
#include <string>

#include "platform/Image.h"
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

    // Hands the window to a display peer (null: none), which first gets the
    // current state; the previous peer goes.
    void AttachPeer(std::unique_ptr<WindowPeer> peer);
    WindowPeer* Peer() const { return peer_.get(); }
    // For the display: the user moved the window (dragged it). Recorded
    // without telling the peer, which made the move itself.
    void NoteMovedByDisplay(const Rect& rect) { rect_ = rect; }

private:
    friend HWND FindWindow(const std::string& title);

    const HWND handle_;
    bool visible_ = false;
    bool enabled_ = true;
    bool iconic_ = false;
    std::string text_;
    Rect rect_;
    Image content_;
    Cursor cursor_ = Cursor::Default;
    std::unique_ptr<WindowPeer> peer_;
};

// True while a window with this handle exists.
bool IsWindow(HWND handle);

// The first-created window whose text equals the title, or 0.
HWND FindWindow(const std::string& title);

// The window with this handle, or null. UI thread only: the pointer is valid
// until the window is destroyed, which happens on that thread.
MessageWindow* WindowFromHandle(HWND handle);

}  // namespace platform
