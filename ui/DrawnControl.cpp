#include "ui/DrawnControl.h"

#include <algorithm>

#include "platform/InputMessages.h"
#include "ui/Dialog.h"

namespace shell {

// ---- CDrawnControl ----

CDrawnControl::~CDrawnControl() {
    if (host_) host_->Forget(*this);
}

void CDrawnControl::MoveWindow(const platform::Rect& rect) {
    if (rect == rect_) return;
    rect_ = rect;
    Invalidate();
}

void CDrawnControl::ShowWindow(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Invalidate();
}

void CDrawnControl::EnableWindow(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    OnEnable(enabled);
    Invalidate();
}

void CDrawnControl::Invalidate() {
    if (host_) host_->Repaint();
}

void CDrawnControl::SetToolTip(unsigned id, std::string text, std::optional<platform::Rect> area) {
    if (host_) host_->SetToolTip(*this, id, std::move(text), area);
}

void CDrawnControl::RemoveToolTip(unsigned id) {
    if (host_) host_->RemoveToolTip(*this, id);
}

platform::HWND CDrawnControl::HostWindow() const {
    return host_ ? host_->Window().Handle() : 0;
}

bool CDrawnControl::HasCapture() const {
    return host_ && host_->HasCapture(*this);
}

// ---- CDrawnControls ----

CDrawnControls::CDrawnControls(platform::MessageWindow& host, std::function<void()> repaint)
    : host_(host), repaint_(std::move(repaint)) {}

CDrawnControls::~CDrawnControls() {
    for (CDrawnControl* control : controls_) control->host_ = nullptr;
}

void CDrawnControls::Add(CDrawnControl& control) {
    if (control.host_ == this) return;
    if (control.host_) control.host_->Forget(control);
    control.host_ = this;
    control.index_ = static_cast<unsigned>(controls_.size()) + 1;
    controls_.push_back(&control);
}

void CDrawnControls::Forget(CDrawnControl& control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
    if (hovered_ == &control) hovered_ = nullptr;
    if (captured_ == &control) captured_ = nullptr;
    control.host_ = nullptr;
}

void CDrawnControls::Paint(platform::Image& target) const {
    for (CDrawnControl* control : controls_) {
        if (control->IsWindowVisible()) control->DrawItem(target, control->GetWindowRect());
    }
}

void CDrawnControls::Repaint() {
    if (batch_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    if (repaint_) repaint_();
}

// Tip ids of the host: each control has its own hundred.
unsigned CDrawnControls::TipId(const CDrawnControl& control, unsigned id) {
    return control.index_ * 100 + id;
}

void CDrawnControls::SetToolTip(const CDrawnControl& control, unsigned id, std::string text,
                                std::optional<platform::Rect> area) {
    const platform::Rect& at = control.GetWindowRect();
    platform::Rect inHost = area ? platform::Rect{at.x + area->x, at.y + area->y, area->width, area->height} : at;
    host_.SetToolTip(TipId(control, id), std::move(text), inHost);
}

void CDrawnControls::RemoveToolTip(const CDrawnControl& control, unsigned id) {
    host_.RemoveToolTip(TipId(control, id));
}

CDrawnControl* CDrawnControls::ControlAt(platform::Point point) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if ((*it)->IsWindowVisible() && Contains((*it)->GetWindowRect(), point)) return *it;
    }
    return nullptr;
}

// A host that is no dialog of ours (a test's window) stands at its own place.
platform::Rect CDrawnControls::ScreenRectOf(const CDrawnControl& control) const {
    const auto* dialog = dynamic_cast<const CDialog*>(&host_);
    const platform::Rect own = host_.GetWindowRect();
    const platform::Point origin = dialog ? dialog->ScreenOrigin() : platform::Point{own.x, own.y};
    const platform::Rect& at = control.GetWindowRect();
    return {origin.x + at.x, origin.y + at.y, at.width, at.height};
}

bool CDrawnControls::HandleMouse(unsigned msg, const platform::Param& lParam) {
    const platform::Point* at = lParam.As<platform::Point>();
    const platform::Point point = at ? *at : platform::Point{-1, -1};
    switch (msg) {
    case platform::WM_SETCURSOR:
        UpdateCursor(point);
        return true;
    case platform::WM_MOUSEMOVE:
        MouseMove(point);
        return true;
    case platform::WM_MOUSELEAVE:
        Leave();
        return true;
    case platform::WM_LBUTTONDOWN:
        if (CDrawnControl* control = ControlAt(point)) {
            captured_ = control;
            control->OnLButtonDown(ToControl(*control, point));
        }
        return true;
    case platform::WM_LBUTTONUP: {
        CDrawnControl* control = captured_ ? captured_ : ControlAt(point);
        captured_ = nullptr;
        if (control) control->OnLButtonUp(ToControl(*control, point));
        return true;
    }
    default:
        return false;
    }
}

// A held control hears of moves only while the mouse is over it, and of
// the mouse going off it; the others as the mouse crosses them.
void CDrawnControls::MouseMove(platform::Point point) {
    CDrawnControl* under = ControlAt(point);
    if (captured_ && under != captured_) under = nullptr;
    if (hovered_ && hovered_ != under) {
        CDrawnControl* left = hovered_;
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
void CDrawnControls::Leave() {
    captured_ = nullptr;
    if (CDrawnControl* left = hovered_) {
        hovered_ = nullptr;
        left->OnMouseLeave();
    }
    host_.SetCursor(platform::Cursor::Default);
}

void CDrawnControls::UpdateCursor(platform::Point point) {
    const CDrawnControl* under = ControlAt(point);
    host_.SetCursor(under ? under->CursorAt(ToControl(*under, point)) : platform::Cursor::Default);
}

}  // namespace shell
