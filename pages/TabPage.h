#pragma once
// What the main window needs of the windows it hosts for other parts of the
// program: the four tab pages, the plan progress view and the plan editor.
// The start-up hands the main window a MainWindowPages that makes them
// (MainWindowPages.h). A tab page is any page window, with what more the
// main window asks of it in its TabPageSlot; it sends the main window the
// messages of the main window's list (WM_GOTOTODAYPAGE, WM_SHOWBOOKPAGE,
// ...). The plan view and the plan editor come in slots of their own, filled
// from any class with the members named there. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Window.h"
#include "ui/CommonDlg.h"
#include "ui/DHtmlDialog.h"

// A convenient base of a tab page: it keeps the main window and swallows
// right-clicks, Esc and Enter, as tab pages do.
class TabPage : public CDHtmlDialog {
public:
    explicit TabPage(std::string title = {}) : CDHtmlDialog(0, std::move(title)) {}

    void SetMainWnd(platform::HWND mainWindow) { mainWindow_ = mainWindow; }
    platform::HWND GetMainWnd() const { return mainWindow_; }

protected:
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

private:
    platform::HWND mainWindow_ = 0;
};

namespace pages {

// A tab page as the main window holds it: the page window, which the main
// window creates with Create(mainWindow), moves to the page rectangle and
// shows or hides, and what the main window may further ask of it. A page
// leaves empty what it has no part in.
struct TabPageSlot {
    std::unique_ptr<CDHtmlDialog> window;
    // The main window, given before the page is created.
    std::function<void(platform::HWND mainWindow)> setMainWnd;
    // Its tab was chosen again: the unfamiliar-word page reloads its list,
    // today's page rebuilds it.
    std::function<void()> refresh;
    // The textbook page: the textbook choice and download over the main
    // window's rectangle, run modally; returns when it closes. The page
    // answers WM_SET_CURRENT_BOOK (wParam: the textbook code as text).
    std::function<void(const platform::Rect& mainWindowRect)> openBookSelect;
    // The study-log page: at the close the rows of the user's log.db go into
    // studylog_cache.xml and, after an online login, the file to the service.
    // A guest's cache ("-1") carries the installation's guest id instead.
    std::function<void(const std::string& cachePath, const std::string& dbPath, const std::string& userId,
                       const std::string& guestId)>
        writeCacheFile;
    std::function<void(const std::string& cachePath)> updateCacheOfServer;

    CDHtmlDialog* get() const { return window.get(); }
};

}  // namespace pages

namespace pages {

// The plan progress view in the main window's upper right corner: a child
// of the main window, moved to its rectangle and shown by it, to which the
// main window passes on what the pages send about plans and words.
struct PlanViewSlot {
    std::unique_ptr<CDialog> window;
    std::function<void(platform::HWND mainWindow)> setMainWnd;
    // Lays the view's content out in its own rectangle (0, 0, 202, 198).
    std::function<void(const platform::Rect& rect)> moveView;
    // A word of the unit shown got a new state (3 known, 2 not known).
    std::function<void(const std::string& wordCode, std::int64_t state)> setItemValue;
    // Shows the plan of a unit; an empty code shows the textbook's plan.
    std::function<void(const std::string& unitCode)> showUnitPlan;
    // Redraws the chart's ground.
    std::function<void()> setBackgroundBrush;

    CDialog* get() const { return window.get(); }
};

// The study plan editor, a skinned frame the main window runs modally over
// itself; its run ends with IDOK when a plan was made or changed.
struct PlanEditorSlot {
    std::unique_ptr<CDialog> window;
    // The plan link's text, "创建计划" or "修改计划", as the frame's title.
    std::function<void(const std::string& text)> setTitleText;
    // The main window's rectangle (left, top, right, bottom), over which it opens.
    std::function<void(int left, int top, int right, int bottom)> setPlanRect;
};

// A slot for a view with the members SetMainWnd, MoveView, SetItemValue,
// ShowUnitPlan and SetBackgroundBrush.
template <class View>
PlanViewSlot PlanViewSlotOf(std::unique_ptr<View> made) {
    View* view = made.get();
    PlanViewSlot slot;
    slot.setMainWnd = [view](platform::HWND mainWindow) { view->SetMainWnd(mainWindow); };
    slot.moveView = [view](const platform::Rect& rect) { view->MoveView(rect); };
    slot.setItemValue = [view](const std::string& code, std::int64_t state) { view->SetItemValue(code, state); };
    slot.showUnitPlan = [view](const std::string& unit) { view->ShowUnitPlan(unit); };
    slot.setBackgroundBrush = [view] { view->SetBackgroundBrush(); };
    slot.window = std::move(made);
    return slot;
}

// A slot for an editor with the members SetTitleText and SetPlanRect.
template <class Editor>
PlanEditorSlot PlanEditorSlotOf(std::unique_ptr<Editor> made) {
    Editor* editor = made.get();
    PlanEditorSlot slot;
    slot.setTitleText = [editor](const std::string& text) { editor->SetTitleText(text); };
    slot.setPlanRect = [editor](int l, int t, int r, int b) { editor->SetPlanRect(l, t, r, b); };
    slot.window = std::move(made);
    return slot;
}

}  // namespace pages
