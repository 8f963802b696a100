#pragma once
// What the main window needs of the windows it hosts for other parts of the
// program: the four tab pages, the plan progress view and the plan editor.
// The learning pages derive from these classes, and the start-up hands the
// main window a MainWindowPages that makes them (MainWindowPages.h).
//
// A tab page is a page window the main window creates as its child with
// Create(mainWindow), moves to the page rectangle and shows or hides; it
// gets the window messages named below and sends the main window those of
// the main window's own list (WM_GOTOTODAYPAGE, WM_SHOWBOOKPAGE, ...).
// Tab pages swallow right-clicks, Esc and Enter. UI thread only.

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "shell/CommonDlg.h"
#include "shell/DHtmlDialog.h"

class CTabPage : public CDHtmlDialog {
public:
    explicit CTabPage(std::string title = {}) : CDHtmlDialog(0, std::move(title)) {}

    // The main window; the textbook page sends it messages by handle.
    void SetMainWnd(platform::HWND mainWindow) { mainWindow_ = mainWindow; }
    platform::HWND GetMainWnd() const { return mainWindow_; }

    // Its tab was chosen again: the unfamiliar-word page reloads its list
    // and today's page rebuilds it; the other pages do nothing.
    virtual void RefreshPage() {}

protected:
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

private:
    platform::HWND mainWindow_ = 0;
};

// The textbook page. It answers WM_SET_CURRENT_BOOK (wParam: the textbook
// code as text) by showing that textbook.
class CBookTabPage : public CTabPage {
public:
    using CTabPage::CTabPage;

    // The main window's rectangle, over which the textbook choice opens.
    void SetPageRect(const platform::Rect& rect) { pageRect_ = rect; }
    const platform::Rect& GetPageRect() const { return pageRect_; }
    // Runs the textbook choice and download modally; returns when it closes.
    virtual void LoadSelectBookDlg() = 0;

private:
    platform::Rect pageRect_;
};

// The study-log page, which also keeps the study-log cache: at the close of
// the main window the rows of the user's log.db go into studylog_cache.xml
// (WriteCacheFile) and, after an online login, the file goes to the service
// (UpdateCacheOfServer). Both return true when they did their work.
class CLogTabPage : public CTabPage {
public:
    using CTabPage::CTabPage;

    virtual bool WriteCacheFile(const std::string& cachePath, const std::string& dbPath,
                                const std::string& userId) = 0;
    virtual bool UpdateCacheOfServer(const std::string& cachePath) = 0;
};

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
