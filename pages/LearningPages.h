#pragma once
// The learning pages as the main window hosts them: makers of their windows
// with what the main window asks of each (MainWindowPages.h): the four tab
// pages (textbook, today's review, unfamiliar words, study log), the plan
// view and the plan editor.

#include <functional>

#include "pages/MainWindowPages.h"
#include "platform/Window.h"

namespace pages {

// What the textbook page opens of the program above it: the registration
// frame, over the page, told of the main window. None: its links do nothing.
using RegistrationRunner = std::function<void(platform::HWND page, platform::HWND mainWindow)>;

pages::MainWindowPages LearningPages(RegistrationRunner registration = {});

}  // namespace pages
