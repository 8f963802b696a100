#include "shell/MainWindowPages.h"

#include "shell/StandInPages.h"

namespace shell {
namespace {

MainWindowPages g_pages;  // UI thread only

template <typename T>
void FillEmpty(std::function<T>& maker, const std::function<T>& standIn) {
    if (!maker) maker = standIn;
}

MainWindowPages WithStandIns(MainWindowPages pages) {
    const MainWindowPages standIns = StandInPages();
    FillEmpty(pages.bookPage, standIns.bookPage);
    FillEmpty(pages.unfamiliarWordsPage, standIns.unfamiliarWordsPage);
    FillEmpty(pages.todayWordsPage, standIns.todayWordsPage);
    FillEmpty(pages.logPage, standIns.logPage);
    FillEmpty(pages.planView, standIns.planView);
    return pages;
}

}  // namespace

void SetMainWindowPages(MainWindowPages pages) { g_pages = std::move(pages); }

MainWindowPages CurrentMainWindowPages() { return WithStandIns(g_pages); }

MainWindowPages StandInPages() {
    MainWindowPages pages;
    pages.bookPage = [] { return std::make_unique<CStandInBookPage>(); };
    pages.unfamiliarWordsPage = [] { return std::make_unique<CStandInTabPage>(); };
    pages.todayWordsPage = [] { return std::make_unique<CStandInTodayPage>(); };
    pages.logPage = [] { return std::make_unique<CStandInLogPage>(); };
    pages.planView = [] { return std::make_unique<CStandInPlanView>(); };
    return pages;
}

// The old set moves into previous_ before the body overwrites g_pages. Nested scopes must end in
// reverse order, or an inner set comes back after its scope is over.
ScopedMainWindowPages::ScopedMainWindowPages(MainWindowPages pages) : previous_(std::move(g_pages)) {
    g_pages = std::move(pages);
}

ScopedMainWindowPages::~ScopedMainWindowPages() { g_pages = std::move(previous_); }

}  // namespace shell
