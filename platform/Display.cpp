#include "platform/Display.h"

#include <mutex>
#include <utility>

#include "platform/FakePage.h"

namespace platform {
namespace {

std::mutex g_displayMutex;
std::mutex g_pointerMutex;
PointerState g_headlessPointer;

std::shared_ptr<Display>& Installed() {
    static std::shared_ptr<Display> display = std::make_shared<HeadlessDisplay>();
    return display;
}

}  // namespace

std::unique_ptr<Page> HeadlessDisplay::CreatePage(MessageWindow&, MessageWindow*, const PageAccess& access) {
    return std::make_unique<FakePage>(access);
}

PointerState Display::QueryPointer() const {
    std::lock_guard lock(g_pointerMutex);
    return g_headlessPointer;
}

void SetHeadlessPointer(PointerState state) {
    std::lock_guard lock(g_pointerMutex);
    g_headlessPointer = state;
}

PointerState QueryPointer() {
    return CurrentDisplay().QueryPointer();
}

Display& CurrentDisplay() {
    std::lock_guard lock(g_displayMutex);
    return *Installed();
}

std::shared_ptr<Display> InstallDisplay(std::shared_ptr<Display> display) {
    // Replacing null here keeps the pointer always valid for CurrentDisplay to dereference.
    if (!display) display = std::make_shared<HeadlessDisplay>();
    std::lock_guard lock(g_displayMutex);
    // The old display passes to the caller, so it is not destroyed under the lock.
    return std::exchange(Installed(), std::move(display));
}

}  // namespace platform
