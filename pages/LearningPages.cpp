#include "pages/LearningPages.h"

#include <memory>

#include "pages/BookDlg.h"
#include "pages/TestDlg.h"

namespace pages {

namespace {

// The textbook page, its unit tests in the test window over it.
shell::TabPageSlot BookPage() {
    auto page = std::make_unique<CBookDlg>();
    CBookDlg* book = page.get();
    book->SetUnitTestRunner([](CBookDlg::UnitTestKind kind, CUserBook& unit, platform::HWND bookWindow) {
        RunUnitTestWindow(kind == CBookDlg::UnitTestKind::Dictation ? TestKind::Dictation : TestKind::Writing, unit,
                          bookWindow);
    });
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
    return makers;
}

}  // namespace pages
