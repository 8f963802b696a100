#include "pages/LearningPages.h"

#include <memory>

#include "pages/BookDlg.h"
#include "pages/DispScheme_View.h"
#include "pages/StudyScheme_Dlg.h"

namespace pages {

namespace {

// The textbook page; it opens its study and test windows and the textbook
// choice itself.
shell::TabPageSlot BookPage() {
    auto page = std::make_unique<CBookDlg>();
    CBookDlg* book = page.get();
    shell::TabPageSlot slot;
    slot.setMainWnd = [book](platform::HWND mainWindow) { book->SetMainWnd(mainWindow); };
    slot.openBookSelect = [book](const platform::Rect& rect) {
        book->SetPageRect(rect.x, rect.y, rect.width, rect.height);
        book->LoadSelectBookDlg();
    };
    slot.window = std::move(page);
    return slot;
}

}  // namespace

shell::MainWindowPages LearningPages() {
    shell::MainWindowPages makers;
    makers.bookPage = BookPage;
    makers.planView = [] { return shell::PlanViewSlotOf(std::make_unique<CDispScheme_View>()); };
    makers.planEditor = [](platform::HWND mainWindow) {
        return shell::PlanEditorSlotOf(std::make_unique<CStudyScheme_Dlg>(mainWindow));
    };
    return makers;
}

}  // namespace pages
