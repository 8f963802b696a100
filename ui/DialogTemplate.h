#pragma once
// What a plain dialog is made of: its caption, its size and its native
// controls (labels, push buttons, progress bars, pictures of its icon) at
// rectangles in the dialog's coordinates, in pixels
// (platform::DialogUnitsToPixels converts a layout given in dialog units).
// A dialog given a template appears with the system's title bar and close
// box; one without is a skinned toplevel.

#include <string>
#include <vector>

#include "platform/Control.h"

// The id of labels that nobody addresses.
inline constexpr int IDC_STATIC = -1;

struct DialogControlTemplate {
    int id = IDC_STATIC;
    platform::ControlKind kind = platform::ControlKind::Label;
    std::string text;
    platform::Rect rect;
    platform::TextAlign align = platform::TextAlign::Left;
};

struct DialogTemplate {
    std::string caption;
    int width = 0;
    int height = 0;
    std::vector<DialogControlTemplate> controls;
};
