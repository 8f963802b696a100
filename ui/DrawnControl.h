#pragma once
// Controls drawn inside the window that hosts them instead of being windows
// of their own: the plan view's chart, caption and link. The host window
// keeps one DrawnControls, paints the controls into its own look and hands
// them the mouse messages that fall on them; a control's tips, cursor and
// notices go through the host. A control sits at a rectangle in the host's
// coordinates, so it moves with its host wherever the host is placed.
//
// A control that was pressed keeps the mouse (the button-up goes to it,
// wherever it happens) until the button is released or the mouse leaves
// the host. UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/Param.h"
#include "platform/Window.h"

namespace ui {

class DrawnControls;

class DrawnControl {
public:
    DrawnControl() = default;
    virtual ~DrawnControl();
    DrawnControl(const DrawnControl&) = delete;  // its host keeps its address
    DrawnControl& operator=(const DrawnControl&) = delete;

    // The control id, which the control's WM_COMMAND carries.
    void SetDlgCtrlID(int id) { id_ = id; }
    int GetDlgCtrlID() const { return id_; }

    // The rectangle in the host's coordinates; the host is painted again.
    void MoveWindow(const platform::Rect& rect);
    const platform::Rect& GetWindowRect() const { return rect_; }
    // (0, 0, width, height).
    platform::Rect GetClientRect() const { return {0, 0, rect_.width, rect_.height}; }
    void ShowWindow(bool visible);
    bool IsWindowVisible() const { return visible_; }
    void EnableWindow(bool enabled);
    bool IsWindowEnabled() const { return enabled_; }

    // Paints the host again, with this control's new look.
    void Invalidate();

    // Draws the control into the host's image; rect is where it sits there.
    virtual void DrawItem(platform::Image& target, const platform::Rect& rect) = 0;

    // Mouse messages, with points in the control's own coordinates.
    virtual void OnMouseMove(platform::Point) {}
    virtual void OnMouseLeave() {}
    virtual void OnLButtonDown(platform::Point) {}
    virtual void OnLButtonUp(platform::Point) {}
    // The cursor over the point.
    virtual platform::Cursor CursorAt(platform::Point) const { return platform::Cursor::Default; }
    // The enabled state changed.
    virtual void OnEnable(bool) {}

    DrawnControls* Host() const { return host_; }

protected:
    // A tip over the control (whole, or an area in the control's
    // coordinates); ids are the control's own.
    void SetToolTip(unsigned id, std::string text, std::optional<platform::Rect> area = std::nullopt);
    void RemoveToolTip(unsigned id);
    // The host's window, to which the control's notices go; 0 without a host.
    platform::HWND HostWindow() const;
    // True while the control keeps the mouse after a button-down on it.
    bool HasCapture() const;

private:
    friend class DrawnControls;

    DrawnControls* host_ = nullptr;
    unsigned index_ = 0;  // among the host's controls, for the tips' ids
    int id_ = 0;
    platform::Rect rect_;
    bool visible_ = true;
    bool enabled_ = true;
};

class DrawnControls {
public:
    // repaint: draws the host's whole look again (its ground and Paint).
    DrawnControls(platform::MessageWindow& host, std::function<void()> repaint);
    ~DrawnControls();
    DrawnControls(const DrawnControls&) = delete;
    DrawnControls& operator=(const DrawnControls&) = delete;

    // The control lives at least as long as this object; later ones lie on top.
    void Add(DrawnControl& control);

    // Draws the visible controls, in the order they were added.
    void Paint(platform::Image& target) const;
    // Passes a mouse message of the host on (WM_MOUSEMOVE, WM_MOUSELEAVE,
    // WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETCURSOR; lParam the point in the
    // host's coordinates). False for every other message.
    bool HandleMouse(unsigned msg, const platform::Param& lParam);

    // The topmost visible control at the host's point, or null.
    DrawnControl* ControlAt(platform::Point point) const;
    // Where the control is on the screen, wherever its host sits.
    platform::Rect ScreenRectOf(const DrawnControl& control) const;
    platform::MessageWindow& Window() const { return host_; }

    // Holds the host's repaints back while it lives, then paints once if
    // anything asked meanwhile: for changes of several controls at a time.
    class Batch {
    public:
        explicit Batch(DrawnControls& controls) : controls_(controls) { ++controls_.batch_; }
        ~Batch() {
            if (--controls_.batch_ == 0 && controls_.dirty_) controls_.Repaint();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        DrawnControls& controls_;
    };

    // For the controls.
    void Repaint();
    void SetToolTip(const DrawnControl& control, unsigned id, std::string text, std::optional<platform::Rect> area);
    void RemoveToolTip(const DrawnControl& control, unsigned id);
    bool HasCapture(const DrawnControl& control) const { return captured_ == &control; }
    void Forget(DrawnControl& control);

private:
    static unsigned TipId(const DrawnControl& control, unsigned id);
    void MouseMove(platform::Point point);
    void Leave();
    void UpdateCursor(platform::Point point);

    platform::MessageWindow& host_;
    std::function<void()> repaint_;
    std::vector<DrawnControl*> controls_;
    DrawnControl* hovered_ = nullptr;
    DrawnControl* captured_ = nullptr;
    int batch_ = 0;       // open Batch scopes
    bool dirty_ = false;  // a repaint was held back
};

// A point of the host in a control's coordinates.
inline platform::Point ToControl(const DrawnControl& control, platform::Point point) {
    const platform::Rect& rect = control.GetWindowRect();
    return {point.x - rect.x, point.y - rect.y};
}

// Whether the rectangle holds the point (left and top edges in, right and bottom out).
inline bool Contains(const platform::Rect& rect, platform::Point point) {
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

}  // namespace ui
