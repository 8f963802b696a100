#pragma once
// The learning pages as the main window hosts them: makers of their windows
// with what the main window asks of each (MainWindowPages.h): the textbook
// page, the plan view and the plan editor. The pages not built yet are left
// empty, so the main window shows its stand-ins there.

#include "shell/MainWindowPages.h"

namespace pages {

shell::MainWindowPages LearningPages();

}  // namespace pages
