/*
 * Opens popup menus through one replaceable, process-wide service and turns the answer into a
 * command. TrackPopupMenu passes the request to the installed service, checks the returned id
 * against the menu, then posts it or only returns it. The recorder's scope swaps its own service
 * in and puts the earlier one back.
 */
#include "platform/PopupMenu.h"

#include <algorithm>
#include <utility>

#include "platform/Control.h"
#include "platform/UiLoop.h"

namespace platform {
namespace {

// No display, no user: every menu closes unchosen.
class DismissingPopupMenu final : public PopupMenuService {
public:
    std::optional<unsigned> Track(const PopupMenuRequest&) override { return std::nullopt; }
};

std::shared_ptr<PopupMenuService>& Installed() {
    static std::shared_ptr<PopupMenuService> service = std::make_shared<DismissingPopupMenu>();
    return service;
}

bool IsChoosable(const PopupMenu& menu, unsigned id) {
    return std::any_of(menu.begin(), menu.end(),
                       [id](const MenuItem& item) { return !item.separator && item.enabled && item.id == id; });
}

}  // namespace

unsigned TrackPopupMenu(const PopupMenu& menu, unsigned flags, Point at, HWND owner) {
    if (menu.empty() || !IsWindow(owner)) return 0;
    // Held here: the service may be replaced while its menu is open.
    std::shared_ptr<PopupMenuService> service = Installed();
    const std::optional<unsigned> chosen = service->Track({menu, flags, at, owner});
    // A service can answer with any number, so an id that is disabled or not in this menu counts
    // as a dismissal.
    if (!chosen || !IsChoosable(menu, *chosen)) return 0;
    if (!(flags & TPM_RETURNCMD)) PostMessage(owner, WM_COMMAND, static_cast<std::int64_t>(*chosen), 0);
    return *chosen;
}

std::shared_ptr<PopupMenuService> SetPopupMenuService(std::shared_ptr<PopupMenuService> service) {
    if (!service) service = std::make_shared<DismissingPopupMenu>();
    return std::exchange(Installed(), std::move(service));
}

std::optional<unsigned> RecordingPopupMenu::Track(const PopupMenuRequest& request) {
    // Recorded before the answer, so a responder that reads Requests() finds this request last.
    requests_.push_back(request);
    if (responder_) {
        Responder responder = responder_;  // it may set another one
        return responder(request);
    }
    if (choices_.empty()) return std::nullopt;
    std::optional<unsigned> choice = choices_.front();
    choices_.pop_front();
    return choice;
}

// A queued nullopt takes its turn as a dismissal: after QueueChoice(5) and QueueChoice(nullopt),
// the first menu yields 5 and the second nothing.
void RecordingPopupMenu::QueueChoice(std::optional<unsigned> id) {
    choices_.push_back(id);
}

ScopedPopupMenuRecorder::ScopedPopupMenuRecorder()
    : recorder_(std::make_shared<RecordingPopupMenu>()), previous_(SetPopupMenuService(recorder_)) {}

ScopedPopupMenuRecorder::~ScopedPopupMenuRecorder() {
    SetPopupMenuService(previous_);
}

}  // namespace platform
