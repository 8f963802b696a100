#include "pages/LearningPages.h"

#include <memory>

#include "pages/BookDlg.h"

namespace pages {

namespace {

// The textbook page; it opens its study and test windows itself.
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
    return makers;
}

}  // namespace pages
