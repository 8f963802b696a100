#include "ui/DrawnControl.h"

#include <algorithm>

#include "platform/InputMessages.h"
#include "ui/Dialog.h"

namespace ui {

// ---- DrawnControl ----

DrawnControl::~DrawnControl() {
    if (host_) host_->Forget(*this);
}

void DrawnControl::MoveWindow(const platform::Rect& rect) {
    if (rect == rect_) return;
    rect_ = rect;
    Invalidate();
}

void DrawnControl::ShowWindow(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Invalidate();
}

void DrawnControl::EnableWindow(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    OnEnable(enabled);
    Invalidate();
}

void DrawnControl::Invalidate() {
    if (host_) host_->Repaint();
}

void DrawnControl::SetToolTip(unsigned id, std::string text, std::optional<platform::Rect> area) {
    if (host_) host_->SetToolTip(*this, id, std::move(text), area);
}

void DrawnControl::RemoveToolTip(unsigned id) {
    if (host_) host_->RemoveToolTip(*this, id);
}

platform::HWND DrawnControl::HostWindow() const {
    return host_ ? host_->Window().Handle() : 0;
}

bool DrawnControl::HasCapture() const {
    return host_ && host_->HasCapture(*this);
}

// ---- DrawnControls ----

DrawnControls::DrawnControls(platform::MessageWindow& host, std::function<void()> repaint)
    : host_(host), repaint_(std::move(repaint)) {}

DrawnControls::~DrawnControls() {
    for (DrawnControl* control : controls_) control->host_ = nullptr;
}

void DrawnControls::Add(DrawnControl& control) {
    if (control.host_ == this) return;
    if (control.host_) control.host_->Forget(control);
    control.host_ = this;
    control.index_ = static_cast<unsigned>(controls_.size()) + 1;
    controls_.push_back(&control);
}

void DrawnControls::Forget(DrawnControl& control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
    if (hovered_ == &control) hovered_ = nullptr;
    if (captured_ == &control) captured_ = nullptr;
    control.host_ = nullptr;
}

void DrawnControls::Paint(platform::Image& target) const {
    for (DrawnControl* control : controls_) {
        if (control->IsWindowVisible()) control->DrawItem(target, control->GetWindowRect());
    }
}

void DrawnControls::Repaint() {
    if (batch_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    if (repaint_) repaint_();
}

// Tip ids of the host: each control has its own hundred.
unsigned DrawnControls::TipId(const DrawnControl& control, unsigned id) {
    return control.index_ * 100 + id;
}

void DrawnControls::SetToolTip(const DrawnControl& control, unsigned id, std::string text,
                               std::optional<platform::Rect> area) {
    const platform::Rect& at = control.GetWindowRect();
    platform::Rect inHost = area ? platform::Rect{at.x + area->x, at.y + area->y, area->width, area->height} : at;
    host_.SetToolTip(TipId(control, id), std::move(text), inHost);
}

void DrawnControls::RemoveToolTip(const DrawnControl& control, unsigned id) {
    host_.RemoveToolTip(TipId(control, id));
}

DrawnControl* DrawnControls::ControlAt(platform::Point point) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if ((*it)->IsWindowVisible() && Contains((*it)->GetWindowRect(), point)) return *it;
    }
    return nullptr;
}

// A host that is no dialog of ours (a test's window) stands at its own place.
platform::Rect DrawnControls::ScreenRectOf(const DrawnControl& control) const {
    const auto* dialog = dynamic_cast<const CDialog*>(&host_);
    const platform::Rect own = host_.GetWindowRect();
    const platform::Point origin = dialog ? dialog->ScreenOrigin() : platform::Point{own.x, own.y};
    const platform::Rect& at = control.GetWindowRect();
    return {origin.x + at.x, origin.y + at.y, at.width, at.height};
}

bool DrawnControls::HandleMouse(unsigned msg, const platform::Param& lParam) {
    const platform::Point* at = lParam.As<platform::Point>();
    const platform::Point point = at ? *at : platform::Point{-1, -1};
    switch (msg) {
    case platform::WM_SETCURSOR: UpdateCursor(point); return true;
    case platform::WM_MOUSEMOVE: MouseMove(point); return true;
    case platform::WM_MOUSELEAVE: Leave(); return true;
    case platform::WM_LBUTTONDOWN:
        if (DrawnControl* control = ControlAt(point)) {
            captured_ = control;
            control->OnLButtonDown(ToControl(*control, point));
        }
        return true;
    case platform::WM_LBUTTONUP: {
        DrawnControl* control = captured_ ? captured_ : ControlAt(point);
        captured_ = nullptr;
        if (control) control->OnLButtonUp(ToControl(*control, point));
        return true;
    }
    default: return false;
    }
}

// A held control hears of moves only while the mouse is over it, and of
// the mouse going off it; the others as the mouse crosses them.
void DrawnControls::MouseMove(platform::Point point) {
    DrawnControl* under = ControlAt(point);
    if (captured_ && under != captured_) under = nullptr;
    if (hovered_ && hovered_ != under) {
        DrawnControl* left = hovered_;
        hovered_ = nullptr;
        left->OnMouseLeave();
    }
    if (under) {
        hovered_ = under;
        under->OnMouseMove(ToControl(*under, point));
    }
    UpdateCursor(point);
}

// The mouse left the host: nothing keeps it any more.
void DrawnControls::Leave() {
    captured_ = nullptr;
    if (DrawnControl* left = hovered_) {
        hovered_ = nullptr;
        left->OnMouseLeave();
    }
    host_.SetCursor(platform::Cursor::Default);
}

void DrawnControls::UpdateCursor(platform::Point point) {
    const DrawnControl* under = ControlAt(point);
    host_.SetCursor(under ? under->CursorAt(ToControl(*under, point)) : platform::Cursor::Default);
}

}  // namespace ui
