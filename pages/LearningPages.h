#pragma once
// The learning pages as the main window hosts them: makers of their windows
// with what the main window asks of each (MainWindowPages.h): the four tab
// pages (textbook, today's review, unfamiliar words, study log), the plan
// view and the plan editor.

#include "shell/MainWindowPages.h"

namespace pages {

shell::MainWindowPages LearningPages();

}  // namespace pages
