#pragma once
// The keys the program's windows are told of, as the key codes their
// handlers compare with (platform/InputMessages.h): Esc and Enter. Other
// keys are the toolkit's and the pages' own.

#include <gdk/gdk.h>

#include <optional>

namespace platform::gtk {

std::optional<unsigned> KeyCodeOf(guint keyval);

}  // namespace platform::gtk
