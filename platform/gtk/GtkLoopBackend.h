#pragma once
// The UI loop's backend on a display: the UI thread waits in GLib's main
// context, so GTK and WebKit events are handled while the loop waits for its
// own work, and a wake from another thread is GLib's context wake-up.

#include <cstdint>

#include "platform/LoopBackend.h"

namespace platform::gtk {

class GtkLoopBackend final : public LoopBackend {
public:
    // Iterates one pass of the main context, blocking at most timeoutMs (-1: until an event or a wake).
    void WaitForWork(std::int64_t timeoutMs) override;
    void Wake() override;
};

}  // namespace platform::gtk
