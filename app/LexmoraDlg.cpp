// CLexmoraDlg: set-up and the dispatch of its messages.

#include "app/LexmoraDlg.h"

#include <exception>

#include "app/UserLine.h"
#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "data/wordbook/WordBookTable.h"
#include "pages/WindowMessages.h"
#include "platform/Control.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CLexmoraDlg::CLexmoraDlg(MainWindowSession session)
    : CCommonDlg(0, kTitle), session_(std::move(session)), makers_(pages::CurrentMainWindowPages()) {}

CLexmoraDlg::~CLexmoraDlg() = default;

const std::vector<CLexmoraDlg::MenuEntry>& CLexmoraDlg::MenuEntries() {
    static const std::vector<MenuEntry> entries = {
        {kMenuHomePage, "我的主页"},   {kMenuClassPage, "我的班级"}, {0, ""},
        {kMenuSwitchUser, "切换用户"}, {kMenuExit, "退出"},
    };
    return entries;
}

bool CLexmoraDlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    SetWindowText(kTitle);
    m_strImageDir = GetImageFolder();
    // The image's own alpha gives the window its shape; it opens at the
    // screen's top-left corner.
    SetBkImage("bg1.png");
    DrawFrame(0, 0, app::mainwindow::kWidth, app::mainwindow::kHeight);
    platform::PostMessage(Handle(), WM_INITFACE);
    platform::PostMessage(Handle(), WM_CREATEPAGES);
    if (session_.session) {
        // Told once the pages are there: what the sign-in and the pages'
        // first reads kept aside, then whatever a later read keeps. A post
        // to a window that is gone reaches nothing, so the session may keep it.
        session_.session->SetKeptFilesListener([window = Handle()] { platform::PostMessage(window, kKeptFilesFound); });
        platform::PostMessage(Handle(), kKeptFilesFound);
    }
    try {
        // The signed-in user's store, named here rather than looked up, so
        // the window never opens another user's book.
        if (session_.session) {
            session_.session->MemoryWords().OpenDbFile(session_.session->UserFolder("User", session_.info.user) +
                                                       wordbook::kDatabaseFile);
        }
    } catch (const std::exception& e) {
        ReportError("BOOL CLexmoraDlg::OnInitDialog()", std::string("OpenDb: ") + e.what());
    }
    return true;
}

platform::LRESULT CLexmoraDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_INITFACE: OnInitFace(); return 0;
    case WM_CREATEPAGES: OnCreatePages(); return 0;
    case WM_PNGBTN_DOWN: OnButtonDown(static_cast<int>(wParam.Int())); return 0;
    case platform::WM_COMMAND: OnMenuCommand(static_cast<unsigned>(wParam.Int())); return 0;
    case WM_CREATEPLAN: OnCreatePlan(wParam); return 0;
    case WM_WORD_RESULT:
        if (m_schemeView.setItemValue && wParam.IsText()) m_schemeView.setItemValue(wParam.Text(), lParam.Int());
        return 0;
    case WM_SHOWUNITPLAN:
        if (m_schemeView.showUnitPlan && wParam.IsText()) m_schemeView.showUnitPlan(wParam.Text());
        return 0;
    case WM_REDRAWPLAN:
        if (m_schemeView.setBackgroundBrush) m_schemeView.setBackgroundBrush();
        return 0;
    case WM_OPEN_BOOK_SELECT: OnOpenBookSelect(); return 0;
    case WM_BOOKDOWNLOADED: OnBookDownloaded(wParam, lParam); return 0;
    case WM_SHOWBOOKPAGE: ShowOnly(Tab::Book); return 0;
    case WM_DISABLE_MAIN_CONTROLS: EnableControls(false); return 0;
    case WM_ENABLE_MAIN_CONTROLS:
        EnableControls(true);
        KeepUserBookCache();
        return 0;
    case WM_GOTOBOOKPAGE: OnGotoBookPage(); return 0;
    case WM_GOTOTODAYPAGE: OnGotoTodayPage(); return 0;
    case WM_SWITCHUSER: OnSwitchUser(); return 0;
    case platform::WM_SIZE:
        if (wParam.Int() == platform::SIZE_MINIMIZED) m_bMinimized = true;
        return 0;
    case platform::WM_ACTIVATEAPP: OnActivateApp(wParam.Int() != 0); return 0;
    case kKeptFilesFound: OnKeptFilesFound(); return 0;
    default: return CCommonDlg::OnMessage(msg, wParam, lParam);
    }
}

void CLexmoraDlg::OnCancel() {
    OnClose();
}

CPngBtn& CLexmoraDlg::GetPart(app::mainwindow::Part part) {
    using app::mainwindow::Part;
    switch (part) {
    case Part::Books: return m_btnBooks;
    case Part::TodayWords: return m_btnTodayWords;
    case Part::UnWords: return m_btnUnWords;
    case Part::Log: return m_btnLog;
    case Part::Logo: return m_btnLogo;
    case Part::Help: return m_btnHelp;
    case Part::Menu: return m_btnMenu;
    case Part::Min: return m_btnMin;
    case Part::Quit: return m_btnQuit;
    case Part::User: return m_btnUser;
    case Part::Status: return m_btnStatus;
    case Part::Version: return m_btnVersion;
    }
    return m_btnBooks;
}

CDHtmlDialog* CLexmoraDlg::GetPage(Tab tab) const {
    switch (tab) {
    case Tab::Book: return m_bookDlg.get();
    case Tab::UnfamiliarWords: return m_unfamiliarWordsDlg.get();
    case Tab::TodayWords: return m_todayWordsDlg.get();
    case Tab::Log: return m_logDlg.get();
    }
    return nullptr;
}

bool CLexmoraDlg::IsModalOpen() const {
    return m_bSchemeOpen || bookSelectOpen_ || controlsDisabled_ || m_rightDlg.IsFeedbackOpen();
}

std::vector<platform::MessageWindow*> CLexmoraDlg::ControllableWindows() {
    std::vector<platform::MessageWindow*> windows = {&m_btnBooks, &m_btnUnWords, &m_btnTodayWords, &m_btnLog, &m_btnMin,
                                                     &m_btnQuit,  &m_btnMenu,    &m_btnHelp,       &m_btnLogo};
    for (const Tab tab : {Tab::Book, Tab::UnfamiliarWords, Tab::TodayWords, Tab::Log}) {
        if (CDHtmlDialog* page = GetPage(tab)) windows.push_back(page);
    }
    return windows;
}

std::string CLexmoraDlg::UserText() const {
    return app::UserLineText(session_.info.nickname, session_.info.IsOffline());
}
