/*
 * Keeps a control's state and forwards bar changes to its peer, turns button clicks into messages
 * posted to the dialog, and scales dialog units to pixels.
 */
#include "platform/Control.h"

#include <algorithm>

#include "platform/UiLoop.h"

namespace platform {

ControlWindow::ControlWindow(HWND dialog, int id, ControlKind kind, std::string text, TextAlign align)
    : MessageWindow(std::move(text)), dialog_(dialog), id_(id), kind_(kind), align_(align) {}

void ControlWindow::SetRange(int lower, int upper) {
    if (lower >= upper) return;
    lower_ = lower;
    upper_ = upper;
    // A narrower range pulls the position along: 80 becomes 50 under 0 to 50.
    position_ = std::clamp(position_, lower_, upper_);
    NotifyProgress();
}

void ControlWindow::SetPos(int position) {
    position_ = std::clamp(position, lower_, upper_);
    NotifyProgress();
}

bool ControlWindow::Click() {
    if (kind_ != ControlKind::Button || !IsWindowEnabled() || !IsWindowVisible()) return false;
    const MessageWindow* dialog = WindowFromHandle(dialog_);
    if (!dialog || !dialog->IsWindowEnabled() || !dialog->IsWindowVisible()) return false;
    return PostMessage(dialog_, WM_COMMAND, static_cast<std::int64_t>(id_) | (std::int64_t{BN_CLICKED} << 16),
                       Handle());
}

void ControlWindow::AttachControlPeer(std::unique_ptr<ControlPeer> peer) {
    AttachPeer(std::move(peer));
    // Values set before a peer was attached reached nobody, so the current state is sent now.
    NotifyProgress();
}

void ControlWindow::NotifyProgress() {
    // The cast gives null for a missing peer and for one that is not a ControlPeer; both are
    // skipped.
    if (auto* peer = dynamic_cast<ControlPeer*>(Peer())) peer->ProgressChanged(lower_, upper_, position_);
}

Rect DialogUnitsToPixels(const Rect& units, DialogBaseUnits base) {
    // Rounded as the system does: MulDiv(units, base, 4 or 8).
    auto scale = [](int value, int by, int per) {
        // Adds half the divisor away from zero before dividing: 7 units at base 6 give 42, then 44
        // / 4 = 11, and -7 gives -11.
        const long long product = static_cast<long long>(value) * by;
        return static_cast<int>((product >= 0 ? product + per / 2 : product - per / 2) / per);
    };
    return {scale(units.x, base.width, 4), scale(units.y, base.height, 8), scale(units.width, base.width, 4),
            scale(units.height, base.height, 8)};
}

}  // namespace platform
