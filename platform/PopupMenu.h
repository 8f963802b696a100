#pragma once
// Popup menus as a service, the way message boxes are: TrackPopupMenu shows
// a menu at a point of the screen and waits, in a nested loop of the UI
// loop, until the user chooses an item or dismisses the menu. A chosen item
// posts WM_COMMAND to the owner window with the item's command id as wParam
// and 0 as lParam (unless the caller asks for the id back instead). Without
// a display no one can choose, so the default service dismisses every menu;
// tests install a RecordingPopupMenu that answers for the user and keeps
// every request. UI thread only.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputMessages.h"
#include "platform/Window.h"

namespace platform {

// How the menu stands at the point and what TrackPopupMenu does with the choice.
enum TrackPopupFlags : unsigned {
    TPM_LEFTALIGN = 0x0,    // the menu's left edge at the point
    TPM_RIGHTBUTTON = 0x2,  // items can be chosen with the right button too
    TPM_CENTERALIGN = 0x4,  // centred across the point
    TPM_RIGHTALIGN = 0x8,   // the menu's right edge at the point
    TPM_RETURNCMD = 0x100,  // return the chosen id and post nothing
};

// An "&" in an item's text marks the next character as its access key, as
// in menu resources ("&&" shows an "&").
struct MenuItem {
    unsigned id = 0;
    std::string text;
    bool separator = false;
    bool enabled = true;

    static MenuItem Command(unsigned id, std::string text) { return {id, std::move(text), false, true}; }
    static MenuItem Separator() { return {0, {}, true, true}; }
    bool operator==(const MenuItem&) const = default;
};

using PopupMenu = std::vector<MenuItem>;

struct PopupMenuRequest {
    PopupMenu items;
    unsigned flags = TPM_LEFTALIGN;
    Point at;  // screen coordinates
    HWND owner = 0;
};

class PopupMenuService {
public:
    virtual ~PopupMenuService() = default;
    // Shows the menu until it closes: the id of the item chosen, or nullopt.
    virtual std::optional<unsigned> Track(const PopupMenuRequest& request) = 0;
};

// Shows the menu through the installed service. The chosen id (only an
// enabled command of this menu counts), or 0 when the menu was dismissed,
// is empty or the owner is gone.
unsigned TrackPopupMenu(const PopupMenu& menu, unsigned flags, Point at, HWND owner);

// Installs a service and returns the previous one; nullptr restores the default.
std::shared_ptr<PopupMenuService> SetPopupMenuService(std::shared_ptr<PopupMenuService> service);

// Records every request and answers for the user: through the responder
// when one is set, else with the queued choices (dismissed once they run out).
class RecordingPopupMenu final : public PopupMenuService {
public:
    using Responder = std::function<std::optional<unsigned>(const PopupMenuRequest&)>;

    std::optional<unsigned> Track(const PopupMenuRequest& request) override;
    void QueueChoice(std::optional<unsigned> id);
    void SetResponder(Responder responder) { responder_ = std::move(responder); }
    const std::vector<PopupMenuRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<unsigned>> choices_;
    Responder responder_;
    std::vector<PopupMenuRequest> requests_;
};

// Installs a RecordingPopupMenu for this object's lifetime.
class ScopedPopupMenuRecorder {
public:
    ScopedPopupMenuRecorder();
    ~ScopedPopupMenuRecorder();
    ScopedPopupMenuRecorder(const ScopedPopupMenuRecorder&) = delete;
    ScopedPopupMenuRecorder& operator=(const ScopedPopupMenuRecorder&) = delete;
    RecordingPopupMenu* operator->() { return recorder_.get(); }

private:
    std::shared_ptr<RecordingPopupMenu> recorder_;
    std::shared_ptr<PopupMenuService> previous_;
};

}  // namespace platform
