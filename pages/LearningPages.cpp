#include "pages/LearningPages.h"

#include <memory>

#include "pages/BookDlg.h"
#include "pages/DispScheme_View.h"
#include "pages/LogDlg.h"
#include "pages/StudyScheme_Dlg.h"
#include "pages/TodayWordsDlg.h"
#include "pages/UnfamiliarWordsDlg.h"

namespace pages {

namespace {

// The textbook page; it opens its study and test windows and the textbook
// choice itself, the registration through the program's runner.
pages::TabPageSlot BookPage(const RegistrationRunner& registration) {
    auto page = std::make_unique<CBookDlg>();
    CBookDlg* book = page.get();
    book->SetRegistrationRunner(registration);
    pages::TabPageSlot slot;
    slot.setMainWnd = [book](platform::HWND mainWindow) { book->SetMainWnd(mainWindow); };
    slot.openBookSelect = [book](const platform::Rect& rect) {
        book->SetPageRect(rect.x, rect.y, rect.width, rect.height);
        book->LoadSelectBookDlg();
    };
    slot.window = std::move(page);
    return slot;
}

// Today's review page: its tab rebuilds today's list.
pages::TabPageSlot TodayWordsPage() {
    auto page = std::make_unique<CTodayWordsDlg>();
    CTodayWordsDlg* today = page.get();
    pages::TabPageSlot slot;
    slot.refresh = [today] { today->Refresh(); };
    slot.window = std::move(page);
    return slot;
}

// The unfamiliar-word page: its tab loads the book again.
pages::TabPageSlot UnfamiliarWordsPage() {
    auto page = std::make_unique<CUnfamiliarWordsDlg>();
    CUnfamiliarWordsDlg* book = page.get();
    pages::TabPageSlot slot;
    slot.refresh = [book] { book->RefreshDlg(); };
    slot.window = std::move(page);
    return slot;
}

// The study-log page, which keeps the study-log cache at the close.
pages::TabPageSlot LogPage() {
    auto page = std::make_unique<CLogDlg>();
    CLogDlg* log = page.get();
    pages::TabPageSlot slot;
    slot.writeCacheFile = [log](const std::string& cachePath, const std::string& dbPath, const std::string& userId,
                                const std::string& guestId) {
        log->SetGuestId(guestId);
        log->WriteCacheFile(cachePath, dbPath, userId);
    };
    slot.updateCacheOfServer = [log](const std::string& cachePath) { log->UpdateCacheOfServer(cachePath); };
    slot.window = std::move(page);
    return slot;
}

}  // namespace

pages::MainWindowPages LearningPages(RegistrationRunner registration) {
    pages::MainWindowPages makers;
    makers.bookPage = [registration] { return BookPage(registration); };
    makers.todayWordsPage = TodayWordsPage;
    makers.unfamiliarWordsPage = UnfamiliarWordsPage;
    makers.logPage = LogPage;
    makers.planView = [] { return pages::PlanViewSlotOf(std::make_unique<CDispScheme_View>()); };
    makers.planEditor = [](platform::HWND mainWindow) {
        return pages::PlanEditorSlotOf(std::make_unique<CStudyScheme_Dlg>(mainWindow));
    };
    return makers;
}

}  // namespace pages
