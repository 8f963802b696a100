#pragma once
// What the main window needs of the windows it hosts for other parts of the
// program: the four tab pages, the plan progress view and the plan editor.
// The start-up hands the main window a MainWindowPages that makes them
// (MainWindowPages.h). A tab page is any page window, with what more the
// main window asks of it in its TabPageSlot; it sends the main window the
// messages of the main window's list (WM_GOTOTODAYPAGE, WM_SHOWBOOKPAGE,
// ...). The plan view and the plan editor derive from the classes below.
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Window.h"
#include "shell/CommonDlg.h"
#include "shell/DHtmlDialog.h"

// A convenient base of a tab page: it keeps the main window and swallows
// right-clicks, Esc and Enter, as tab pages do.
class CTabPage : public CDHtmlDialog {
public:
    explicit CTabPage(std::string title = {}) : CDHtmlDialog(0, std::move(title)) {}

    void SetMainWnd(platform::HWND mainWindow) { mainWindow_ = mainWindow; }
    platform::HWND GetMainWnd() const { return mainWindow_; }

protected:
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

private:
    platform::HWND mainWindow_ = 0;
};

namespace shell {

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
    std::function<void(const std::string& cachePath, const std::string& dbPath, const std::string& userId)>
        writeCacheFile;
    std::function<void(const std::string& cachePath)> updateCacheOfServer;

    CDHtmlDialog* get() const { return window.get(); }
};

}  // namespace shell

// The plan progress view in the main window's upper right corner: a child
// of the main window, moved to its rectangle and shown by it. The main
// window passes on what the pages send about plans and words.
class CPlanView : public CDialog {
public:
    CPlanView() = default;

    void SetMainWnd(platform::HWND mainWindow) { mainWindow_ = mainWindow; }
    platform::HWND GetMainWnd() const { return mainWindow_; }

    // Lays the view's content out in its own rectangle (0, 0, 202, 198).
    virtual void MoveView(const platform::Rect& rect) = 0;
    // A word of the unit shown got a new state (3 known, 2 not known).
    virtual void SetItemValue(const std::string& wordCode, std::int64_t state) = 0;
    // Shows the plan of a unit; an empty code shows the textbook's plan.
    virtual void ShowUnitPlan(const std::string& unitCode) = 0;
    // Redraws the chart's ground.
    virtual void SetBackgroundBrush() = 0;

private:
    platform::HWND mainWindow_ = 0;
};

// The study plan editor, a skinned frame the main window runs modally over
// itself; it ends with IDOK when a plan was made or changed.
class CPlanEditorFrame : public CCommonDlg {
public:
    using CCommonDlg::CCommonDlg;

    // The plan link's text, "创建计划" or "修改计划", as the frame's title.
    virtual void SetTitleText(const std::string& text) = 0;
    // The main window's rectangle (left, top, right, bottom), over which it opens.
    virtual void SetPlanRect(int left, int top, int right, int bottom) = 0;
};
