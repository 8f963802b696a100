#pragma once
// How today's review page and the unfamiliar-word page open the study and
// test windows over their word lists: through the openers each page is
// handed (SetReviewWindows), as every page opens the windows it runs. Each
// opener runs its window modally over the list it is given and returns when
// the window has ended; the page keeps the list alive meanwhile. A page
// starts with the program's openers, the study window (today's words: mode
// 2, unfamiliar words: mode 3) and the test window (sources 1 and 2, written
// or dictation); tests hand in recording ones. UI thread only.

#include <functional>

#include "platform/Window.h"

class CTodayWords;
class CUnfamiliarWords;

namespace pages {

enum class ReviewTest {
    Writing,    // the meaning is shown, the pupil writes the word
    Dictation,  // the pronunciation is played, the pupil writes the word
};

struct ReviewWindows {
    // page: the page that opens the window, over which it stands; the study
    // of today's words tells the page when it ends (WM_REFRESH_TODAY_WORDS).
    // mainWindow: the main window, told of each word's result.
    std::function<void(CTodayWords& words, platform::HWND page, platform::HWND mainWindow)> studyTodayWords;
    std::function<void(CTodayWords& words, ReviewTest test, platform::HWND page)> testTodayWords;
    std::function<void(CUnfamiliarWords& words, platform::HWND page, platform::HWND mainWindow)> studyUnfamiliarWords;
    std::function<void(CUnfamiliarWords& words, ReviewTest test, platform::HWND page)> testUnfamiliarWords;
};

// The program's study and test windows.
ReviewWindows ProgramReviewWindows();

}  // namespace pages
