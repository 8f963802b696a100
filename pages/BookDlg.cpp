// CBookDlg: set-up, the window messages it answers, choosing the textbook
// and loading its page.

#include "pages/BookDlg.h"

#include <vector>

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/BookChoice.h"
#include "pages/StudyDlg.h"
#include "pages/TestDlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

// True when the textbook's rows are marked current and no other row is:
// making it current again would change nothing but cost a synced write,
// and the main window names the current textbook at every start.
bool IsOnlyCurrentBook(const std::string& code) {
    // With rows A=1 and B=0, asking for A gives true. With A=1 and B=1, or when asking for B, the
    // answer is false and the caller writes the choice again.
    std::vector<tagUserBookInfo> books;
    try {
        CUser::GetInstance()->UserBook().GetAllBookInfo(books);
    } catch (...) {
        return false;  // the write below says what is wrong
    }
    bool found = false;
    for (const tagUserBookInfo& book : books) {
        if (book.code == code) {
            // A code may stand in more than one row, so a single unmarked row is enough to ask for
            // the write.
            if (book.iscurrent != 1) return false;
            found = true;
        } else if (book.iscurrent == 1) {
            return false;
        }
    }
    // Still false when no row carries the code, so a textbook unknown to the table is never taken
    // for the current one.
    return found;
}

}  // namespace

// The default runners translate the page's own enums into those of the study and test windows, so
// BookDlg.h need not include the headers of those windows. The setters replace a runner as a
// whole.
CBookDlg::CBookDlg(platform::HWND parent) : CDHtmlDialog(parent, kTitle) {
    m_runFirstStudy = [](UnitStudyKind kind, CUserBook& book, platform::HWND bookWindow, platform::HWND mainWindow) {
        RunUnitStudyWindow(kind == UnitStudyKind::Review ? StudyMode::Review : StudyMode::FirstStudy, book, bookWindow,
                           mainWindow);
    };
    m_runSecondStudy = [](CUnfamiliarWords& words, platform::HWND bookWindow, platform::HWND mainWindow) {
        RunSecondStudyWindow(words, bookWindow, mainWindow);
    };
    m_runUnitTest = [](UnitTestKind kind, CUserBook& book, platform::HWND bookWindow) {
        RunUnitTestWindow(kind == UnitTestKind::Dictation ? TestKind::Dictation : TestKind::Writing, book, bookWindow);
    };
    // The result of the textbook choice is dropped here: the owner learns of a selected textbook
    // from WM_BOOKDOWNLOADED, not from this page.
    m_runBookChoice = [](const platform::Rect& pageRect, platform::HWND owner) {
        pages::RunBookChoice(pageRect, owner);
    };
    // These names tie the page to the handlers, so a rename has to be made on both sides. Several
    // pairs share one handler: DOWNLOAD and CHANGEBOOK, SECCLOSE and CLOSELIST, REGISTER and
    // REGISTERBTN.
    AddClickHandler("DOWNLOAD", &CBookDlg::OnChangeBook);
    AddClickHandler("CHANGEBOOK", &CBookDlg::OnChangeBook);
    AddClickHandler("ButtonOK", &CBookDlg::OnButtonOK);
    AddClickHandler("ButtonCancel", &CBookDlg::OnButtonCancel);
    AddClickHandler("FIRSTSTUDY", &CBookDlg::OnFirstStudy);
    AddClickHandler("SECONDSTUDY", &CBookDlg::OnSecondStudy);
    AddClickHandler("THIRDREMEMBER", &CBookDlg::OnTestChinese);
    AddClickHandler("THIRDTESTSOUND", &CBookDlg::OnTestSound);
    AddClickHandler("FIRSTWORDSLIST", &CBookDlg::OnFirstWordsList);
    AddClickHandler("SECONDWORDSLIST", &CBookDlg::OnSecondWordsList);
    AddClickHandler("SECCLOSE", &CBookDlg::OnCloseList);
    AddClickHandler("CLOSELIST", &CBookDlg::OnCloseList);
    AddClickHandler("REGISTER", &CBookDlg::OnRegister);
    AddClickHandler("REGISTERBTN", &CBookDlg::OnRegister);
    AddClickHandler("PLAN", &CBookDlg::OnPlanButton);

    // Unlike the click handlers, most of these take an argument from the page's script, such as a
    // unit code, a word index or a number of days.
    AddExternalMethod("ClickUnitTabBtn", &CBookDlg::ClickUnitTabBtn);
    AddExternalMethod("ClickSpeaker", &CBookDlg::ClickSpeaker);
    AddExternalMethod("ClickUnSpeaker", &CBookDlg::ClickUnSpeaker);
    AddExternalMethod("ClickDelete", &CBookDlg::ClickDelete);
    AddExternalMethod("ClickSetPlan", &CBookDlg::ClickSetPlan);
}

CBookDlg::~CBookDlg() {
    // The page goes before the members its handlers use.
    DestroyWindow();
}

bool CBookDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    SetWindowText(kTitle);
    return true;
}

// As every tab page, but while a word list is open Esc goes to the page,
// which closes the list as its close button does.
bool CBookDlg::PreTranslateMessage(unsigned msg, unsigned key) {
    // This has to come before the tab page filter, which would otherwise decide about Esc itself.
    if (m_listOpen && msg == platform::WM_KEYDOWN && key == platform::VK_ESCAPE) return false;
    return IsTabPageFilteredInput(msg, key);
}

platform::LRESULT CBookDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_SET_CURRENT_BOOK: OnSetCurrentBook(wParam.Text()); return 0;
    case WM_START_SECOND_STUDY: OnSecondStudy(); return 0;
    case WM_UPDATE_UNIT_INFO: UpdateUnitInfo(); return 0;
    case WM_SELECT_UNIT_TAB: OnSelectUnitTab(); return 0;
    // Replays a click on the current tab, which reads the counters again and then the plan tips.
    // The parameter is taken by value, so m_unitCode is copied before the handler assigns it back
    // to itself.
    case WM_REFRESH_BOOK_TIPS: ClickUnitTabBtn(m_unitCode); return 0;
    default: return CDHtmlDialog::OnMessage(msg, wParam, lParam);
    }
}

// Only stores the numbers; they are read when LoadSelectBookDlg runs, so a main window that has
// moved must call this again before that.
void CBookDlg::SetPageRect(int x, int y, int cx, int cy) {
    m_x = x;
    m_y = y;
    m_cx = cx;
    m_cy = cy;
}

void CBookDlg::OnSetCurrentBook(const std::string& code) {
    Guarded("HRESULT CBookDlg::OnSetCurrentBook", "初始化教材出错", [&] {
        if (code.empty()) {
            NavigatePage(kNewUserPage);
            return;
        }
        // The textbook already shown is not loaded again, so its page keeps the chosen unit tab.
        if (code == m_bookCode) return;
        m_bookCode = code;
        // OnDocumentComplete fills the page only in state 1. After an earlier textbook the state
        // is 2, and without this reset the new page would load but stay unfilled.
        m_fillState = 1;
        // Must come before the navigation: FillPage asks CUser for the current textbook, not for
        // m_bookCode, and would otherwise show the former one.
        if (!IsOnlyCurrentBook(code)) CUser::GetInstance()->SetCurrentBook(code);
        NavigatePage(kBookPage);
    });
}

void CBookDlg::NavigatePage(const std::string& page) {
    if (page.empty()) return;
    m_listOpen = false;  // a new document has no list open
    if (page == kNewUserPage) m_newUser = 1;
    NavigateLocal(page);
}

void CBookDlg::LoadSelectBookDlg() {
    Guarded("void CBookDlg::LoadSelectBookDlg", "选择下载教材出错", [&] {
        if (m_runBookChoice) m_runBookChoice(platform::Rect{m_x, m_y, m_cx, m_cy}, m_hMainWnd);
    });
}

void CBookDlg::OnButtonOK() {
    EndDialog(platform::IDOK);
}

void CBookDlg::OnButtonCancel() {
    OnCancel();
}

void CBookDlg::OnChangeBook() {
    // Posted, not sent, so the click handler returns to the page before the parent acts on the
    // request.
    if (GetParent() != 0) platform::PostMessage(GetParent(), WM_OPEN_BOOK_SELECT);
}

// Returns only after the main window has handled the message, whereas PostToMain queues it and
// goes on at once. Use the latter where the main window's work may wait until the current handler
// is done.
void CBookDlg::SendToMain(unsigned msg, platform::Param wParam, platform::Param lParam) {
    if (m_hMainWnd != 0) platform::SendMessage(m_hMainWnd, msg, std::move(wParam), std::move(lParam));
}

void CBookDlg::PostToMain(unsigned msg) {
    if (m_hMainWnd != 0) platform::PostMessage(m_hMainWnd, msg);
}

bool CBookDlg::IsGuest() {
    // Asked anew at each call and not kept in the page, so a change of user counts from the next
    // click on.
    return CUser::GetInstance()->Info().IsGuest();
}
