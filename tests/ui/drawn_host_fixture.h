#pragma once
// A window that hosts drawn controls the way the plan view does: its look is
// a white ground with the controls painted on it, and it hands them its
// mouse messages. It records the commands its controls send it.

#include <cstdint>
#include <vector>

#include "platform/Control.h"
#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "platform/InputMessages.h"
#include "platform/Window.h"
#include "ui/DrawnControl.h"

namespace lexmora_test {

class ControlHostWindow : public platform::MessageWindow {
public:
    static constexpr std::uint32_t kGround = 0xFFFFFFFF;

    ControlHostWindow(int width, int height) : controls(*this, [this] { Paint(); }) { MoveWindow(0, 0, width, height); }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (controls.HandleMouse(msg, l)) return msg == platform::WM_SETCURSOR ? 1 : 0;
        if (msg == platform::WM_COMMAND) commands.push_back({w.Int(), l.Int()});
        return 0;
    }

    void Paint() {
        const platform::Rect rect = GetWindowRect();
        platform::Image look(rect.width, rect.height);
        platform::FillRect(look, {0, 0, rect.width, rect.height}, kGround);
        controls.Paint(look);
        UpdateLayeredWindow(std::move(look));
        ++paints;
    }

    // A mouse message at the host's point, as the display delivers it.
    void Mouse(unsigned msg, int x, int y) {
        platform::SendMessage(Handle(), msg, 0, platform::Param::Of(platform::Point{x, y}));
    }
    void Leave() { platform::SendMessage(Handle(), platform::WM_MOUSELEAVE); }

    std::uint32_t PixelAt(int x, int y) const { return GetLayeredContent().PixelAt(x, y); }

    struct Command {
        std::int64_t wParam;
        std::int64_t lParam;
    };
    ui::DrawnControls controls;
    std::vector<Command> commands;
    int paints = 0;
};

}  // namespace lexmora_test
