#include "app/ProgramActivation.h"

#include "platform/UiLoop.h"
#include "platform/Window.h"

namespace app {

bool ActivateProgramWindow() {
    const platform::HWND window = platform::FindWindow("Quorvel");
    return window != 0 && platform::PostMessage(window, platform::WM_ACTIVATEAPP, 1, 0);
}

}  // namespace app
