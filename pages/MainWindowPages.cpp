#include "pages/MainWindowPages.h"

#include "pages/StandInPages.h"

namespace pages {
namespace {

MainWindowPages g_pages;  // UI thread only

template <typename T>
void FillEmpty(std::function<T>& maker, const std::function<T>& standIn) {
    if (!maker) maker = standIn;
}

TabPageSlot StandInSlot(std::unique_ptr<TabPage> page) {
    TabPageSlot slot;
    // The plain pointer is taken before the move empties page. The slot then owns the window, and
    // the callback may be used only while that window lives.
    TabPage* window = page.get();
    slot.setMainWnd = [window](platform::HWND mainWindow) { window->SetMainWnd(mainWindow); };
    slot.window = std::move(page);
    return slot;
}

MainWindowPages WithStandIns(MainWindowPages pages) {
    const MainWindowPages standIns = StandInPages();
    FillEmpty(pages.unfamiliarWordsPage, standIns.unfamiliarWordsPage);
    FillEmpty(pages.todayWordsPage, standIns.todayWordsPage);
    FillEmpty(pages.logPage, standIns.logPage);
    FillEmpty(pages.planView, standIns.planView);
    return pages;
}

}  // namespace

void SetMainWindowPages(MainWindowPages pages) {
    g_pages = std::move(pages);
}

MainWindowPages CurrentMainWindowPages() {
    return WithStandIns(g_pages);
}

MainWindowPages StandInPages() {
    MainWindowPages pages;
    pages.unfamiliarWordsPage = [] { return StandInSlot(std::make_unique<StandInTabPage>()); };
    pages.todayWordsPage = [] { return StandInSlot(std::make_unique<StandInTodayPage>()); };
    // No study-log cache without the real page: the rows stay in log.db.
    pages.logPage = [] { return StandInSlot(std::make_unique<StandInLogPage>()); };
    pages.planView = [] { return PlanViewSlotOf(std::make_unique<StandInPlanView>()); };
    return pages;
}

// The old makers are saved before the body overwrites them. Nested objects must end in reverse
// order, or an outer set would be put back too early.
ScopedMainWindowPages::ScopedMainWindowPages(MainWindowPages pages) : previous_(std::move(g_pages)) {
    g_pages = std::move(pages);
}

ScopedMainWindowPages::~ScopedMainWindowPages() {
    g_pages = std::move(previous_);
}

}  // namespace pages
