// CLexmoraDlg: what its parts, its menu and the pages' messages do.

#include <exception>

#include "app/KeptFilesMessage.h"
#include "app/LexmoraDlg.h"
#include "app/ProgramRestart.h"
#include "app/SiteJump.h"
#include "app/UrlOpener.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/UiLoop.h"
#include "ui/FlagScope.h"

namespace mw = app::mainwindow;

namespace {

constexpr const char* kGuestNoPlan = "请注册Tulvex网账号，创建学习计划";
constexpr const char* kNoBookNoPlan = "没有教材，无法创建学习计划，请下载教材";
constexpr const char* kNoDownloadedCode = "下载教材编码为空!";
constexpr const char* kNoTimestamp = "暂时无法连接网站，请稍后再试。";
constexpr const char* kHintCaption = "提示";

}  // namespace

pages::TabPageSlot& CLexmoraDlg::Slot(Tab tab) {
    switch (tab) {
    case Tab::Book: return m_bookDlg;
    case Tab::UnfamiliarWords: return m_unfamiliarWordsDlg;
    case Tab::TodayWords: return m_todayWordsDlg;
    case Tab::Log: return m_logDlg;
    }
    return m_bookDlg;
}

CPngBtn& CLexmoraDlg::TabPart(Tab tab) {
    switch (tab) {
    case Tab::Book: return m_btnBooks;
    case Tab::UnfamiliarWords: return m_btnUnWords;
    case Tab::TodayWords: return m_btnTodayWords;
    case Tab::Log: return m_btnLog;
    }
    return m_btnBooks;
}

void CLexmoraDlg::OpenUrl(const std::string& url) {
    app::OpenUrlOrSay(url);
}

void CLexmoraDlg::OnButtonDown(int index) {
    Guarded("LRESULT CLexmoraDlg::OnButtonDown", "点击出错", [&] {
        switch (index) {
        case mw::kBooksIndex: SelectTab(Tab::Book); break;
        case mw::kUnWordsIndex: SelectTab(Tab::UnfamiliarWords); break;
        case mw::kTodayWordsIndex: SelectTab(Tab::TodayWords); break;
        case mw::kLogIndex: SelectTab(Tab::Log); break;
        case mw::kMinIndex:
            m_btnMin.Reset();
            m_bMinimized = true;
            MinimizeWindow();
            break;
        case mw::kQuitIndex: platform::SendMessage(Handle(), platform::WM_CLOSE); break;
        case mw::kMenuIndex:
            m_btnMenu.Reset();
            if (m_bSchemeOpen) {
                BringModalToFront();
            } else {
                ShowMenu();
            }
            break;
        case mw::kLogoIndex:
        case mw::kStatusIndex: OpenUrl(Settings::ProductSiteUrl()); break;
        case mw::kHelpIndex:
            OpenUrl(Settings::ProductSiteUrl() + "/help/");
            m_btnHelp.Reset();
            break;
        default: break;  // the user and version lines do nothing
        }
    });
}

void CLexmoraDlg::ResetTabs() {
    for (CPngBtn* part :
         {&m_btnBooks, &m_btnUnWords, &m_btnTodayWords, &m_btnLog, &m_btnMin, &m_btnQuit, &m_btnMenu, &m_btnHelp}) {
        part->Reset();
    }
}

// The chosen tab is drawn pressed and the others released. While the plan
// editor runs, the editor comes to the front and the pages stay as they are.
void CLexmoraDlg::SelectTab(Tab tab) {
    ResetTabs();
    TabPart(tab).SetPressed();
    if (m_bSchemeOpen) {
        BringModalToFront();
        return;
    }
    ShowOnly(tab);
    if (tab == Tab::UnfamiliarWords || tab == Tab::TodayWords) {
        if (const pages::TabPageSlot& page = Slot(tab); page.window && page.refresh) page.refresh();
    }
}

void CLexmoraDlg::ShowOnly(Tab tab) {
    for (const Tab each : {Tab::TodayWords, Tab::Book, Tab::UnfamiliarWords, Tab::Log}) {
        if (CDHtmlDialog* page = GetPage(each); page && page->IsCreated()) page->ShowWindow(each == tab);
    }
}

void CLexmoraDlg::OnGotoBookPage() {
    platform::PostMessage(m_btnBooks.Handle(), platform::WM_LBUTTONDOWN);
    m_btnBooks.SetPressed();
    m_btnUnWords.Reset();
    m_btnTodayWords.Reset();
    ShowOnly(Tab::Book);
}

void CLexmoraDlg::OnGotoTodayPage() {
    platform::PostMessage(m_btnTodayWords.Handle(), platform::WM_LBUTTONDOWN);
    m_btnTodayWords.SetPressed();
    ShowOnly(Tab::TodayWords);
}

void CLexmoraDlg::EnableControls(bool enabled) {
    controlsDisabled_ = !enabled;
    for (platform::MessageWindow* window : ControllableWindows()) window->EnableWindow(enabled);
}

// A second start of the program: the window comes back, unless it is
// closing (hidden, its caches on their way); a plan editor open over it
// comes to the front with it.
void CLexmoraDlg::OnActivateApp(bool active) {
    if (!active || closing_) return;
    ComeBackOnActivation(m_bMinimized);
    BringModalToFront();
}

void CLexmoraDlg::BringModalToFront() {
    if (m_pSchemeDlg && m_bSchemeOpen) m_pSchemeDlg->BringToFront();
}

// Under the menu part; the chosen item comes back as WM_COMMAND (OnMenuCommand).
void CLexmoraDlg::ShowMenu() {
    platform::PopupMenu menu;
    for (const MenuEntry& entry : MenuEntries()) {
        menu.push_back(entry.id ? platform::MenuItem::Command(entry.id, entry.text) : platform::MenuItem::Separator());
    }
    const platform::Rect window = GetWindowRect();
    const platform::Point at = mw::MenuPoint(GetClientRect().width);
    platform::TrackPopupMenu(menu, platform::TPM_CENTERALIGN | platform::TPM_RIGHTBUTTON,
                             {window.x + at.x, window.y + at.y}, Handle());
}

void CLexmoraDlg::OnMenuCommand(unsigned id) {
    switch (id) {
    case kMenuHomePage: OnOpenSite("/homepage/"); break;
    case kMenuClassPage: OnOpenSite("/class/"); break;
    case kMenuSwitchUser: platform::PostMessage(Handle(), WM_SWITCHUSER); break;
    case kMenuExit: OnExit(); break;
    default: break;
    }
}

void CLexmoraDlg::OnOpenSite(const std::string& path) {
    switch (app::OpenSiteWithToken(path, session_.info.user)) {
    case app::SiteJumpResult::NoTimestamp: platform::ShowMessageBox(kNoTimestamp, kHintCaption, platform::MB_OK); break;
    case app::SiteJumpResult::BrowserFailed:
        platform::ShowMessageBox(app::kNoBrowser, kHintCaption, platform::MB_OK | platform::MB_ICONWARNING);
        break;
    case app::SiteJumpResult::Opened: break;
    }
}

void CLexmoraDlg::OnExit() {
    ResetTabs();
    platform::SendMessage(Handle(), platform::WM_CLOSE);
}

void CLexmoraDlg::OnSwitchUser() {
    // A switch asked for while the window cannot close is no switch.
    if (closing_ || IsModalOpen()) {
        BringModalToFront();
        return;
    }
    m_bRestart = true;
    platform::SendMessage(Handle(), platform::WM_CLOSE);
}

void CLexmoraDlg::OnCreatePlan(const platform::Param& wParam) {
    std::string code;
    if (session_.session) {
        if (const auto book = session_.session->GetCurrentBook()) code = book->Info().code;
    }
    if (session_.info.IsGuest()) {
        platform::ShowMessageBox(kGuestNoPlan, kHintCaption, platform::MB_OK);
        return;
    }
    if (code.empty()) {
        platform::ShowMessageBox(kNoBookNoPlan, kHintCaption, platform::MB_OK);
        return;
    }
    if (m_bSchemeOpen || !makers_.planEditor) return;
    pages::PlanEditorSlot editor = makers_.planEditor(Handle());
    if (!editor.window) return;
    const platform::Rect rect = GetWindowRect();
    if (editor.setTitleText) editor.setTitleText(wParam.IsText() ? wParam.Text() : std::string());
    if (editor.setPlanRect) editor.setPlanRect(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
    FlagScope open(m_bSchemeOpen);
    m_pSchemeDlg = editor.window.get();
    const std::int64_t result = editor.window->DoModal();
    m_pSchemeDlg = nullptr;
    if (result == platform::IDOK) KeepUserBookCache();
    if (result == platform::IDOK && m_schemeView.showUnitPlan) m_schemeView.showUnitPlan("");
}

void CLexmoraDlg::OnOpenBookSelect() {
    if (!m_bookDlg.window || !m_bookDlg.openBookSelect || bookSelectOpen_) return;
    FlagScope open(bookSelectOpen_);
    if (m_bookDlg.setMainWnd) m_bookDlg.setMainWnd(Handle());
    m_bookDlg.openBookSelect(GetWindowRect());
}

void CLexmoraDlg::OnBookDownloaded(const platform::Param& wParam, const platform::Param& lParam) {
    const std::string code = wParam.IsText() ? wParam.Text() : std::string();
    if (code.empty()) {
        platform::ShowMessageBox(kNoDownloadedCode, platform::kDefaultCaption, platform::MB_OK);
        return;
    }
    if (m_bookDlg.window) platform::SendMessage(m_bookDlg.window->Handle(), WM_SET_CURRENT_BOOK, code, lParam);
    KeepUserBookCache();
}

void CLexmoraDlg::OnKeptFilesFound() {
    if (!session_.session || closing_) return;
    const std::vector<damaged::KeptFile> files = session_.session->TakeKeptFiles();
    if (files.empty()) return;
    platform::ShowMessageBox(app::KeptFilesMessage(files, session_.info.IsGuest()), app::kKeptFilesCaption,
                             platform::MB_OK | platform::MB_ICONWARNING);
}
