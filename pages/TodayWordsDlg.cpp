/*
 * Builds today's review list through the session and drives the page that shows it. Set-up and
 * refresh build the list and raise listReady_; once the document has loaded, OnDocumentComplete
 * uses up that flag, or builds a list itself, and plays the fill calls. The study and test clicks
 * rebuild the list and run a window over their own copy, while the clicks that leave the page only
 * send a message to the parent.
 */
#include "pages/TodayWordsDlg.h"

#include "data/app/BrowserLaunch.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "data/wordbook/TodayWords.h"
#include "pages/PageCall.h"
#include "pages/ReviewWindows.h"
#include "pages/TodayWordsFill.h"
#include "pages/WindowMessages.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kStudyFailed = "学习今日出错";
constexpr const char* kTaskFailed = "今日任务出错";

// Returned by value, so a caller's loop is not disturbed when the session rebuilds its list; empty
// when the session has none.
WordRecordList SessionTodayWords() {
    CTodayWords* today = CUser::GetInstance()->TodayWords();
    return today ? today->Words() : WordRecordList{};
}

}  // namespace

CTodayWordsDlg::CTodayWordsDlg() : CDHtmlDialog(0, kTitle) {
    // The page's OK and Cancel answer nothing: neither may end a tab page.
    AddClickHandler("ButtonOK", [] {});
    AddClickHandler("ButtonCancel", [] {});
    // The strings are the names the page's script calls, so they must match the page, not the
    // methods: tasklist runs ClickTaskList.
    AddExternalMethod("tasklist", &CTodayWordsDlg::ClickTaskList);
    AddExternalMethod("ClickStudy", &CTodayWordsDlg::ClickStudy);
    AddExternalMethod("ClickTest", &CTodayWordsDlg::ClickTest);
    AddExternalMethod("ClickListenWrite", &CTodayWordsDlg::ClickListenWrite);
    AddExternalMethod("ClickBack", &CTodayWordsDlg::ClickBack);
    AddExternalMethod("StudyNewWord", &CTodayWordsDlg::StudyNewWord);
    AddExternalMethod("OpenUrl", &CTodayWordsDlg::OpenUrl);
}

CTodayWordsDlg::~CTodayWordsDlg() = default;

bool CTodayWordsDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    GenerateList();
    // Sent, so the main window is on the right tab before the set-up goes on.
    const bool wordsDue = !SessionTodayWords().empty();
    platform::SendMessage(GetParent(), wordsDue ? WM_GOTOTODAYPAGE : WM_GOTOBOOKPAGE);
    SetWindowText(kTitle);
    return true;
}

void CTodayWordsDlg::GenerateList() {
    CUser::GetInstance()->GenerateTodayWords();
    // Set only after the build, so a build that throws does not mark its list as ready.
    listReady_ = true;
}

void CTodayWordsDlg::Refresh() {
    // Must come before the navigation: the load's completion looks at listReady_ and would
    // otherwise build the list a second time.
    GenerateList();
    NavigateLocal(kPage);
}

platform::LRESULT CTodayWordsDlg::OnMessage(unsigned msg, const platform::Param& wParam,
                                            const platform::Param& lParam) {
    if (msg == WM_REFRESH_TODAY_WORDS) {
        OnRefreshTodayWords();
        return 0;
    }
    return CDHtmlDialog::OnMessage(msg, wParam, lParam);
}

void CTodayWordsDlg::OnRefreshTodayWords() {
    Refresh();
}

void CTodayWordsDlg::OnDocumentComplete(const std::string&) {
    Guarded("void CTodayWordsDlg::OnDocumentComplete", kStudyFailed, [&] {
        // The list of a refresh or the set-up is shown as it was built;
        // a navigation of anyone else's builds a new one.
        if (!listReady_) CUser::GetInstance()->GenerateTodayWords();
        // Cleared before the readiness check, so the flag spares one completion its build, whether
        // or not that one fills the page.
        listReady_ = false;
        if (!GetPage() || !GetPage()->IsDocumentReady()) return;
        pages::PlayCalls(*this, pages::TodayWordsFill(SessionTodayWords()));
    });
}

template <typename Run>
void CTodayWordsDlg::RunOverTodayWords(Run&& run) {
    CUser::GetInstance()->GenerateTodayWords();
    // Lives only until run returns, so the window must be finished with it by then. A refresh
    // arriving meanwhile rebuilds the session's list and leaves the entries here alone.
    CTodayWords words;
    for (const WordRecordPtr& record : SessionTodayWords()) words.Append(record);
    run(words);
}

void CTodayWordsDlg::ClickTaskList() {
    Guarded("void CTodayWordsDlg::ClickTaskList", kStudyFailed, [&] { CallScript("setShowBox", ""); });
}

void CTodayWordsDlg::ClickStudy() {
    Guarded("void CTodayWordsDlg::ClickStudy", kTaskFailed, [&] {
        RunOverTodayWords([&](CTodayWords& words) {
            // With no study window set, the click still rebuilds the list but opens nothing.
            if (const auto& study = m_windows.studyTodayWords) study(words, Handle(), GetParent());
        });
    });
}

void CTodayWordsDlg::ClickTest() {
    Guarded("void CTodayWordsDlg::ClickTest", kTaskFailed, [&] {
        RunOverTodayWords([&](CTodayWords& words) {
            if (const auto& test = m_windows.testTodayWords) {
                test(words, pages::ReviewTest::Writing, Handle());
            }
        });
    });
}

void CTodayWordsDlg::ClickListenWrite() {
    Guarded("void CTodayWordsDlg::ClickListenWrite", kStudyFailed, [&] {
        RunOverTodayWords([&](CTodayWords& words) {
            if (const auto& test = m_windows.testTodayWords) {
                test(words, pages::ReviewTest::Dictation, Handle());
            }
        });
    });
}

// Shows the textbook page and leaves the tab parts as they are, whereas StudyNewWord has the
// textbook tab selected too.
void CTodayWordsDlg::ClickBack() {
    Guarded("void CTodayWordsDlg::ClickBack", kStudyFailed,
            [&] { platform::SendMessage(GetParent(), WM_SHOWBOOKPAGE); });
}

void CTodayWordsDlg::StudyNewWord() {
    Guarded("void CTodayWordsDlg::StudyNewWord", kStudyFailed,
            [&] { platform::SendMessage(GetParent(), WM_GOTOBOOKPAGE); });
}

void CTodayWordsDlg::OpenUrl() {
    CBrowserPath().Open(Settings::MakerSiteUrl());
}
