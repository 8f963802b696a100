#pragma once
// The textbook choice as the textbook page opens it: the frame over the
// main window, run modally; returns its result (IDOK after a downloaded
// textbook was selected, IDCANCEL otherwise) once it closed. The owner
// hears of the selected textbook (WM_BOOKDOWNLOADED). UI thread only.

#include <cstdint>

#include "platform/Window.h"

namespace pages {

// pageRect: the main window's rectangle; owner: the main window.
std::int64_t RunBookChoice(const platform::Rect& pageRect, platform::HWND owner);

}  // namespace pages
