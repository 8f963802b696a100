#pragma once
// How the main window gets the windows other parts of the program provide:
// its four tab pages, the plan progress view and the plan editor. The
// start-up installs the makers of the real windows; every maker left empty
// gives a stand-in that says plainly which window will be there and does
// nothing else, except the textbook page's: without its maker the main
// window has no textbook page. UI thread.

#include <functional>
#include <memory>

#include "pages/TabPage.h"
#include "platform/Window.h"

namespace pages {

struct MainWindowPages {
    std::function<TabPageSlot()> bookPage;
    std::function<TabPageSlot()> unfamiliarWordsPage;
    std::function<TabPageSlot()> todayWordsPage;
    std::function<TabPageSlot()> logPage;
    std::function<PlanViewSlot()> planView;
    // The plan editor with the main window as its parent; none: no editor opens.
    std::function<PlanEditorSlot(platform::HWND mainWindow)> planEditor;
};

// The makers the main windows created from now on use; the empty ones are
// filled with the stand-ins.
void SetMainWindowPages(MainWindowPages pages);
MainWindowPages CurrentMainWindowPages();

// Every maker of the stand-ins (the textbook page's and the plan editor's stay empty).
MainWindowPages StandInPages();

// Installs makers for this object's lifetime (tests).
class ScopedMainWindowPages {
public:
    explicit ScopedMainWindowPages(MainWindowPages pages);
    ~ScopedMainWindowPages();
    ScopedMainWindowPages(const ScopedMainWindowPages&) = delete;
    ScopedMainWindowPages& operator=(const ScopedMainWindowPages&) = delete;

private:
    MainWindowPages previous_;
};

}  // namespace pages
