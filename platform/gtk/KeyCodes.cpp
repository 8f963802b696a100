/*
 * Maps Escape and the three Enter keyvals to the program's codes; any other keyval gives an empty
 * optional.
 */
#include "platform/gtk/KeyCodes.h"

#include "platform/InputMessages.h"

namespace platform::gtk {

std::optional<unsigned> KeyCodeOf(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return VK_RETURN;
    default: return std::nullopt;
    }
}

}  // namespace platform::gtk
