#pragma once
// Popup menus on the display: a GtkMenu at the point, placed against the
// owner's toplevel (flipped or slid to stay on the screen), run in a nested
// loop of the UI loop until it closes. UI thread only.

#include "platform/PopupMenu.h"

namespace platform::gtk {

class GtkPopupMenu final : public PopupMenuService {
public:
    std::optional<unsigned> Track(const PopupMenuRequest& request) override;
};

}  // namespace platform::gtk
