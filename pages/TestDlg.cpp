// CTestDlg: preparation, opening, the element clicks, keys and messages, and
// the steps they share.

#include "pages/TestDlg.h"

#include <utility>

#include "data/app/BrowserLaunch.h"
#include "data/common/ErrorReport.h"
#include "data/common/PlanDays.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kTitle = "TestDlg";
// OnInitDialog looks the main window up by this title, so it has to stay equal to the title that
// window really carries.
constexpr const char* kMainWindowTitle = "Quorvel";

constexpr const char* kDictationPage = "TestSound.htm";
constexpr const char* kWritingPage = "TestChinese.htm";

// The screen rectangle of a window. A page window inside a frame keeps its
// rectangle in the frame's coordinates, so the frames' corners are added.
platform::Rect ScreenRectOf(platform::HWND handle) {
    platform::MessageWindow* window = platform::WindowFromHandle(handle);
    // An unknown handle, such as 0 for no opener, gives a default rectangle rather than an error.
    if (!window) return {};
    platform::Rect rect = window->GetWindowRect();
    // Climbs one frame per pass and stops at a modal page, at a page without a parent or at a
    // frame that is no CDHtmlDialog. A page at (10, 20) in a modal frame at (100, 200) comes out
    // at (110, 220); its width and height stay its own.
    for (auto* page = dynamic_cast<CDHtmlDialog*>(window); page && page->GetParent() != 0 && !page->IsModal();) {
        platform::MessageWindow* frame = platform::WindowFromHandle(page->GetParent());
        if (!frame) break;
        rect.x += frame->GetWindowRect().x;
        rect.y += frame->GetWindowRect().y;
        page = dynamic_cast<CDHtmlDialog*>(frame);
    }
    return rect;
}

}  // namespace

CTestDlg::CTestDlg(platform::HWND owner) : CDHtmlDialog(owner), startTime_(platform::CurrentClock().Now()) {
    AddClickHandler("CLOSE", &CTestDlg::OnButtonCancel);
    AddClickHandler("COMMIT", &CTestDlg::OnButtonCommit);
    AddClickHandler("NEXT", &CTestDlg::OnButtonNext);
    AddClickHandler("GOTIT", &CTestDlg::OnButtonOk);
    AddClickHandler("TESTSOUND", &CTestDlg::OnButtonTestSound);
    AddClickHandler("TESTCHINESE", &CTestDlg::OnButtonTestChinese);
    AddClickHandler("PLAY", &CTestDlg::OnButtonPlay);
    AddClickHandler("SECONDSTUDY", &CTestDlg::OnSecondStudy);
    AddClickHandler("GOTOWORDPAGE", &CTestDlg::OnButtonGotoWordPage);
    AddClickHandler("TULVEXWANG", &CTestDlg::OnButtonHomeSite);
}

CTestDlg::~CTestDlg() {
    DestroyWindow();  // the page goes while the members its events use still exist
}

// ---- Preparation ----

int CTestDlg::TestSound(CStudyWords* unit) {
    return Prepare(TestWords(unit), TestKind::Dictation, "int CTestDlg::TestSound", "听写过关出错");
}

int CTestDlg::TestChinese(CStudyWords* unit) {
    return Prepare(TestWords(unit), TestKind::Writing, "int CTestDlg::TestChinese", "默写过关出错");
}

int CTestDlg::testSoundTodayWords(CTodayWords* today) {
    return Prepare(TestWords(today), TestKind::Dictation, "int CTestDlg::testSoundTodayWords", "听写今日生词出错");
}

int CTestDlg::testChineseTodayWords(CTodayWords* today) {
    return Prepare(TestWords(today), TestKind::Writing, "int CTestDlg::testChineseTodayWords", "默写今日生词出错");
}

int CTestDlg::testSoundUnfamiliarWords(CUnfamiliarWords* unfamiliar) {
    return Prepare(TestWords(unfamiliar), TestKind::Dictation, "int CTestDlg::testSoundUnfamiliarWords",
                   "听写我的生词出错");
}

int CTestDlg::testChineseUnfamiliarWords(CUnfamiliarWords* unfamiliar) {
    return Prepare(TestWords(unfamiliar), TestKind::Writing, "int CTestDlg::testChineseUnfamiliarWords",
                   "默写我的生词出错");
}

int CTestDlg::Prepare(TestWords words, TestKind kind, const char* func, const char* text) {
    Guarded(func, text, [&] {
        words_ = std::move(words);
        kind_ = kind;
    });
    return 0;
}

// ---- Opening ----

bool CTestDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    SetWindowText(kTitle);
    // Needs kind_ from Prepare, so preparing after DoModal has begun would be too late for the
    // choice of page.
    NavigateLocal(kind_ == TestKind::Dictation ? kDictationPage : kWritingPage);
    const platform::Rect owner = ScreenRectOf(GetParent());
    // An opener at (200, 100) puts the window at (275, 150).
    MoveWindow(owner.x + kOffsetX, owner.y + kOffsetY, kWidth, kHeight);
    // Stays 0 when no such window is found; PostToMain and SendToMain then do nothing.
    mainWnd_ = platform::FindWindow(kMainWindowTitle);
    // Taken once, so a test that runs past midnight records all its words under the day it was
    // opened.
    todayText_ = plandays::LocalDayText(platform::CurrentClock().Now());
    // The main window's parts stay disabled until WM_ENABLE_MAIN_CONTROLS reaches it, so a new way
    // out must post that or leave it to a window that follows.
    PostToMain(WM_DISABLE_MAIN_CONTROLS);
    return true;
}

platform::LRESULT CTestDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == WM_CLOSEPAGE) {
        Finish(platform::IDCANCEL);
        return 0;
    }
    // The base class sees every timer first; OnTimer then picks out only the play timer.
    if (msg == platform::WM_TIMER) {
        CDHtmlDialog::OnMessage(msg, wParam, lParam);
        OnTimer(static_cast<unsigned>(wParam.Int()));
        return 0;
    }
    return CDHtmlDialog::OnMessage(msg, wParam, lParam);
}

void CTestDlg::OnCancel() {
    OnButtonCancel();
}

// A page that cannot be shown would leave a window without a way out.
void CTestDlg::OnNavigationFailed(const std::string&, const std::string& error) {
    ReportError("void  CTestDlg::OnDocumentComplete", std::string("加载测验界面出错: ") + error);
    platform::ShowMessageBox("加载测验界面出错");
    // Going through the close handler also gives the main window its controls back, which
    // OnInitDialog took away.
    OnButtonCancel();
}

// ---- Keys ----

bool CTestDlg::PreTranslateMessage(unsigned msg, unsigned key) {
    bool swallowed = false;
    Guarded("BOOL CTestDlg::PreTranslateMessage", "键盘响应出错", [&] {
        if (msg == platform::WM_RBUTTONDOWN || msg == platform::WM_RBUTTONDBLCLK) {
            swallowed = true;
        } else if (msg == platform::WM_KEYDOWN && key == platform::VK_ESCAPE) {
            swallowed = true;
            // Esc leaves the result as its main button does; during the
            // test it is only swallowed, so no word is lost by it.
            if (resultShown_) OnButtonOk();
        } else if (msg == platform::WM_KEYDOWN && key == platform::VK_RETURN) {
            swallowed = true;
            OnEnterButton();
        }
    });
    return swallowed;
}

// On the result page Enter is "我知道了", once the page shows the result: an
// Enter pressed twice on the last word must not take the result away unseen.
void CTestDlg::OnEnterButton() {
    Guarded("void CTestDlg::OnEnterButton", "回车键响应出错", [&] {
        if (resultShown_) return OnButtonOk();
        OneAnswerAtATime([&] {
            if (answerState_ == kAnswering) {
                Commit();
            } else if (answerState_ == kAnsweredWrong) {
                PostScript("next");
                Next();
            }
        });
    });
}

// ---- Test page buttons ----

void CTestDlg::OnButtonCommit() {
    Guarded("HRESULT CTestDlg::OnButtonCommit", "测验提交出错", [&] { OneAnswerAtATime([&] { Commit(); }); });
}

void CTestDlg::OnButtonNext() {
    Guarded("HRESULT CTestDlg::OnButtonNext", "测验下一个出错", [&] { OneAnswerAtATime([&] { Next(); }); });
}

void CTestDlg::OnButtonTestSound() {
    Guarded("HRESULT CTestDlg::OnButtonTestSound", "加载听写测验界面出错",
            [&] { OneAnswerAtATime([&] { StartRun(); }); });
}

void CTestDlg::OnButtonTestChinese() {
    Guarded("HRESULT CTestDlg::OnButtonTestChinese", "加载默写测验界面出错",
            [&] { OneAnswerAtATime([&] { StartRun(); }); });
}

void CTestDlg::OnButtonPlay() {
    Guarded("HRESULT CTestDlg::OnButtonPlay", "测验播放按钮出错", [&] { PlayCurrentWord(); });
}

void CTestDlg::ButtonPlay() {
    Guarded("void CTestDlg::ButtonPlay", "听写播放出错", [&] { PlayCurrentWord(); });
}

void CTestDlg::OnTimer(unsigned id) {
    if (id != kPlayTimer) return;
    // Stopped before playing, as the timer would otherwise fire again every kPlayDelayMs; StartRun
    // and ShowWord set it anew for each word.
    platform::KillTimer(Handle(), kPlayTimer);  // one-shot
    ButtonPlay();
}

// ---- Ways out ----

void CTestDlg::OnButtonCancel() {
    Guarded("HRESULT CTestDlg::OnButtonCancel", "点击测验关闭按钮出错", [&] {
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
        // A unit test closed before its end keeps its wrong words; the list
        // tests add none.
        if (IsUnitTest()) StoreInstantWords();
        SendToBook(WM_UPDATE_UNIT_INFO);
        SendToBook(WM_SELECT_UNIT_TAB);
        Finish(platform::IDOK);
    });
}

void CTestDlg::OnButtonOk() {
    Guarded("HRESULT CTestDlg::OnButtonOk", "关闭测验对话框出错", [&] {
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
        SendToBook(WM_UPDATE_UNIT_INFO);
        SendToBook(WM_SELECT_UNIT_TAB);
        Finish(platform::IDOK);
    });
}

void CTestDlg::OnButtonGotoWordPage() {
    Guarded("HRESULT CTestDlg::OnButtonOk", "关闭测验对话框出错", [&] {
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
        // The main window switches its tabs; the opener is one of its pages.
        SendToMain(WM_SHOWBOOKPAGE, {}, {});
        SendToBook(WM_UPDATE_UNIT_INFO);
        Finish(platform::IDOK);
    });
}

void CTestDlg::OnButtonHomeSite() {
    Guarded("HRESULT CTestDlg::OnButtonOk", "关闭测验对话框出错", [&] {
        CBrowserPath().Open(Settings::MakerSiteUrl());
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
        Finish(platform::IDOK);
    });
}

// The second study runs from the textbook page, after this window has gone
// from the screen; that study window gives the main window its parts back.
void CTestDlg::OnSecondStudy() {
    Guarded("HRESULT CTestDlg::OnSecondStudy", "点击测验结果中熟记出错", [&] {
        ShowWindow(false);
        Finish(platform::IDOK);
        if (GetParent() != 0) platform::SendMessage(GetParent(), WM_START_SECOND_STUDY);
    });
}

// ---- Shared steps ----

void CTestDlg::Finish(std::int64_t result) {
    // A word shown less than a second ago would otherwise still be played after the end.
    platform::KillTimer(Handle(), kPlayTimer);
    // The first result is the one EndResult reports, even if a second way out follows. Commit and
    // Next test it to ignore an answer whose window closed during judging.
    if (!endResult_) endResult_ = result;
    EndDialog(result);
}

void CTestDlg::PostToMain(unsigned msg) {
    if (mainWnd_ != 0) platform::PostMessage(mainWnd_, msg);
}

void CTestDlg::SendToMain(unsigned msg, platform::Param wParam, platform::Param lParam) {
    if (mainWnd_ != 0) platform::SendMessage(mainWnd_, msg, std::move(wParam), std::move(lParam));
}

// Does nothing for openers that set no book window, so callers need not ask which kind of test is
// running.
void CTestDlg::SendToBook(unsigned msg) {
    if (bookWnd_ != 0) platform::SendMessage(bookWnd_, msg);
}

void CTestDlg::StoreInstantWords() {
    CUser::GetInstance()->MemoryWords().FinishSession(false);
}

// Empty for the list tests, which have no unit.
std::string CTestDlg::UnitCode() const {
    return words_.Unit() ? words_.Unit()->GetCurrentUnitCode() : std::string();
}

// Counts from construction, so loading the page is included. Each call reads the clock again: the
// result page can show slightly more than the time logged by StoreUnitResult.
int CTestDlg::ElapsedSeconds() const {
    return static_cast<int>(platform::CurrentClock().Now() - startTime_);
}

std::int64_t RunUnitTestWindow(TestKind kind, CStudyWords& unit, platform::HWND bookPage) {
    CTestDlg test(bookPage);
    if (kind == TestKind::Dictation) {
        test.TestSound(&unit);
    } else {
        test.TestChinese(&unit);
    }
    // Has to be set before the modal run, or the book page would miss the messages sent during it.
    test.SetBookWnd(bookPage);
    return test.DoModal();
}
