// CLexmoraDlg: its parts, pages, help panel and plan view, where they sit,
// and hiding them all as the window closes.

#include <algorithm>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "app/LexmoraDlg.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/UiLoop.h"

using app::mainwindow::Part;

namespace {

constexpr const char* kUnfamiliarWordsPage = "MyUnfamiliarWords.html";
constexpr const char* kTodayWordsPage = "TodayUnfamiliarWords.html";

}  // namespace

// Images, index and text of a part as the layout table gives them.
void CLexmoraDlg::SetUpPart(CPngBtn& part, Part which) {
    const app::mainwindow::PartLook look = app::mainwindow::LookOf(which);
    if (look.image.ends_with(".png")) {
        part.SetNormalImage(m_strImageDir + look.image);
        part.SetHoverImage(m_strImageDir + look.image);
        // The logo's one image serves all three looks; the text lines have no pressed look.
        if (which == Part::Logo) part.SetPressedImage(m_strImageDir + look.image);
    } else {
        part.SetImageSet(m_strImageDir + look.image);
    }
    part.SetIndex(look.index);
    if (look.handCursor) part.SetHandCursorIndex(look.index);
    part.SetFontSize(look.fontSize);
    part.SetTextWidth(look.textWidth);
    part.SetTextColor(look.red, look.green, look.blue);
}

void CLexmoraDlg::CreatePart(CPngBtn& part) {
    part.Create(Handle());
}

void CLexmoraDlg::OnInitFace() {
    if (m_btnBooks.IsCreated()) return;  // built once
    try {
        for (const Part part : {Part::Books, Part::TodayWords, Part::UnWords, Part::Log, Part::Min, Part::Quit,
                                Part::Menu, Part::Logo, Part::Help}) {
            SetUpPart(GetPart(part), part);
        }
        // The three lines are shown as they are made; the layout only moves them.
        const std::pair<Part, std::string> lines[] = {
            {Part::User, UserText()}, {Part::Status, Settings::Slogan()}, {Part::Version, Settings::ContactText()}};
        for (const auto& [which, text] : lines) {
            CPngBtn& line = GetPart(which);
            SetUpPart(line, which);
            line.SetText(text);
            CreatePart(line);
            Place(line, line.IsCreated(), app::mainwindow::RectOf(which), true);
        }
        for (CPngBtn* part :
             {&m_btnBooks, &m_btnTodayWords, &m_btnUnWords, &m_btnLog, &m_btnLogo, &m_btnMin, &m_btnQuit, &m_btnMenu}) {
            CreatePart(*part);
        }

        m_rightDlg.SetUserId(session_.info.id);
        if (m_rightDlg.Create(Handle())) {
            m_rightDlg.NavigatePage(CRightDlg::kPage);
            Place(m_rightDlg, true, app::mainwindow::kHelpPanelRect, true);
        }

        if (makers_.planView) m_schemeView = makers_.planView();
        if (m_schemeView.window) {
            if (m_schemeView.setMainWnd) m_schemeView.setMainWnd(Handle());
            if (m_schemeView.window->Create(Handle())) {
                if (m_schemeView.moveView) {
                    m_schemeView.moveView(
                        {0, 0, app::mainwindow::kPlanViewRect.width, app::mainwindow::kPlanViewRect.height});
                }
                Place(*m_schemeView.window, true, app::mainwindow::kPlanViewRect, true);
            }
        }
        LayoutParts();
        // Made after the first layout, which leaves it out.
        CreatePart(m_btnHelp);
        Place(m_btnHelp, m_btnHelp.IsCreated(), app::mainwindow::RectOf(Part::Help), true);
    } catch (const std::exception& e) {
        ReportError("LRESULT CLexmoraDlg::OnInitFace", std::string("OnInitFace: ") + e.what());
    }
}

// The current textbook, else the first of the user's catalogue that has a
// study state, else none: a textbook without its state (its state file was
// kept aside as damaged and has not come back yet) has no units to show.
std::string CLexmoraDlg::StartBookCode() {
    if (!session_.session) return {};
    if (const auto book = session_.session->GetCurrentBook(); !book->Info().code.empty()) return book->Info().code;
    std::map<std::string, std::string> books;
    session_.session->GetAllBook(books);
    std::vector<tagUserBookInfo> states;
    try {
        session_.session->UserBook().GetAllBookInfo(states);
    } catch (const std::exception& e) {
        ReportError("LRESULT CLexmoraDlg::OnCreatePages", std::string("GetAllBookInfo: ") + e.what());
    }
    for (const auto& [code, name] : books) {
        const auto hasState = [&](const tagUserBookInfo& state) { return state.code == code; };
        if (std::any_of(states.begin(), states.end(), hasState)) return code;
    }
    return {};
}

bool CLexmoraDlg::CreatePage(pages::TabPageSlot& slot, const std::function<pages::TabPageSlot()>& maker) {
    if (!maker) return false;
    slot = maker();
    if (!slot.window) return false;
    if (slot.setMainWnd) slot.setMainWnd(Handle());
    return slot.window->Create(Handle());
}

void CLexmoraDlg::OnCreatePages() {
    if (pagesCreated_) return;  // made once
    pagesCreated_ = true;
    try {
        if (CreatePage(m_bookDlg, makers_.bookPage)) {
            platform::SendMessage(m_bookDlg.window->Handle(), WM_SET_CURRENT_BOOK, StartBookCode(), 0);
            Place(*m_bookDlg.window, true, app::mainwindow::kPageRect, true);
        }
        if (CreatePage(m_unfamiliarWordsDlg, makers_.unfamiliarWordsPage)) {
            m_unfamiliarWordsDlg.window->NavigateLocal(kUnfamiliarWordsPage);
            Place(*m_unfamiliarWordsDlg.window, true, app::mainwindow::kPageRect, false);
        }
        if (CreatePage(m_logDlg, makers_.logPage)) Place(*m_logDlg.window, true, app::mainwindow::kPageRect, false);
        // While it sets itself up, today's page tells the main window which
        // page to start on: itself when words are due today, else the textbook page.
        if (CreatePage(m_todayWordsDlg, makers_.todayWordsPage)) {
            m_todayWordsDlg.window->NavigateLocal(kTodayWordsPage);
            Place(*m_todayWordsDlg.window, true, app::mainwindow::kPageRect, false);
        }
        if (controlsDisabled_) EnableControls(false);
    } catch (const std::exception& e) {
        ReportError("LRESULT CLexmoraDlg::OnCreatePages", std::string("OnCreatePages: ") + e.what());
    }
}

// Parts and pages are children of the window and move with it; they are
// placed in its own coordinates. A part keeps the size of its image.
void CLexmoraDlg::Place(platform::MessageWindow& window, bool created, const platform::Rect& rect, bool show) {
    if (!created) return;
    window.MoveWindow(rect.x, rect.y, rect.width, rect.height);
    if (show) window.ShowWindow(true);
}

void CLexmoraDlg::LayoutParts() {
    const platform::Rect client = GetClientRect();
    const int W = client.width;
    const int H = client.height;
    auto part = [&](CPngBtn& window, Part which, bool show) {
        Place(window, window.IsCreated(), app::mainwindow::RectOf(which, W, H), show);
    };
    // Pages, the plan view and the help panel keep whether they are shown.
    auto page = [&](CDialog* window, const platform::Rect& rect) {
        if (window) Place(*window, window->IsCreated(), rect, false);
    };
    part(m_btnUser, Part::User, false);
    part(m_btnBooks, Part::Books, true);
    part(m_btnUnWords, Part::UnWords, true);
    part(m_btnTodayWords, Part::TodayWords, true);
    part(m_btnLog, Part::Log, true);
    part(m_btnLogo, Part::Logo, true);
    part(m_btnMin, Part::Min, true);
    part(m_btnQuit, Part::Quit, true);
    part(m_btnMenu, Part::Menu, true);
    for (const Tab tab : {Tab::Book, Tab::UnfamiliarWords, Tab::TodayWords, Tab::Log}) {
        page(GetPage(tab), app::mainwindow::kPageRect);
    }
    page(m_schemeView.get(), app::mainwindow::kPlanViewRect);
    page(&m_rightDlg, app::mainwindow::kHelpPanelRect);
    part(m_btnStatus, Part::Status, false);
    part(m_btnVersion, Part::Version, true);
    part(m_btnHelp, Part::Help, true);
}

void CLexmoraDlg::HideAllParts() {
    ShowWindow(false);
    for (const Tab tab : {Tab::TodayWords, Tab::Book, Tab::UnfamiliarWords, Tab::Log}) {
        if (CDHtmlDialog* page = GetPage(tab)) page->ShowWindow(false);
    }
    for (CPngBtn* part : {&m_btnMin, &m_btnQuit, &m_btnMenu, &m_btnLogo, &m_btnBooks, &m_btnUnWords, &m_btnTodayWords,
                          &m_btnLog, &m_btnUser, &m_btnStatus, &m_btnVersion, &m_btnHelp}) {
        part->ShowWindow(false);
    }
    m_rightDlg.ShowWindow(false);
    if (m_schemeView.window) m_schemeView.window->ShowWindow(false);
}
