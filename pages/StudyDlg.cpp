// CStudyDlg: preparation, set-up, the messages and keys it answers, and the
// word on the page.

#include "pages/StudyDlg.h"

#include <algorithm>
#include <cstdlib>

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/LearningPath.h"
#include "pages/Pronunciation.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

// PostToMain finds the main window by this title, so it must equal that window's caption or the
// messages are not posted.
constexpr const char* kMainWindowTitle = "Quorvel";

// Only the words still in the book are handed out, so only they are counted.
int WordsInBook(const CUnfamiliarWords& list) {
    // Null entries are passed over too: records with Flag 0, 1 and 0 count as 2.
    return static_cast<int>(std::count_if(list.Words().begin(), list.Words().end(),
                                          [](const WordRecordPtr& word) { return word && word->Flag == 0; }));
}

}  // namespace

CStudyDlg::CStudyDlg(platform::HWND owner) : CDHtmlDialog(owner, kTitle), m_startTime(platform::CurrentClock().Now()) {
    AddClickHandler("CLOSE", &CStudyDlg::OnButtonClose);
    AddClickHandler("END", &CStudyDlg::OnButtonClose);
    AddClickHandler("PLAY", &CStudyDlg::OnButtonPlay);
    AddClickHandler("REMEMBER", &CStudyDlg::OnButtonTest);
    AddClickHandler("COMMIT", &CStudyDlg::OnButtonCommit);
    AddClickHandler("UNREMEMBER", &CStudyDlg::OnButtonUnRemember);
    EnableExternal();
}

CStudyDlg::~CStudyDlg() {
    // The page goes before the members its handlers use.
    DestroyWindow();
}

// ---- Preparation ----

int CStudyDlg::Study(CStudyWords* cu) {
    Guarded("int CStudyDlg::Study", "单词初记", [&] {
        m_mode = StudyMode::FirstStudy;
        m_pStudyWords = cu;
    });
    return 0;
}

int CStudyDlg::review(CStudyWords* cu) {
    Guarded("int CStudyDlg::review", "重复单词初记", [&] {
        m_mode = StudyMode::Review;
        m_pStudyWords = cu;
    });
    return 0;
}

int CStudyDlg::studyTodayWords(CTodayWords* tw) {
    Guarded("int CStudyDlg::studyTodayWords", "学习今日任务", [&] {
        m_mode = StudyMode::TodayWords;
        m_pTodayWords = tw;
    });
    return 0;
}

int CStudyDlg::studyUnfamiliarWords(CUnfamiliarWords* uw) {
    Guarded("int CStudyDlg::studyUnfamiliarWords", "学习我的生词", [&] {
        m_mode = StudyMode::UnfamiliarWords;
        m_pWordList = uw;
        m_listWordCount = uw ? WordsInBook(*uw) : 0;
    });
    return -1;
}

int CStudyDlg::studySecondWords(CUnfamiliarWords* uw) {
    Guarded("int CStudyDlg::studySecondWords", "学习熟记单词", [&] {
        m_mode = StudyMode::SecondStudy;
        m_pWordList = uw;
        m_listWordCount = uw ? WordsInBook(*uw) : 0;
    });
    return 0;
}

// ---- Set-up ----

bool CStudyDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    SetWindowText(kTitle);
    NavigateLocal(kPage);

    // Where the window stands: just inside its owner's top-left corner.
    platform::Rect origin;
    // An owner at (100, 50) inside a frame at (20, 30) puts the window at (195, 90). When the
    // owner is itself the frame, its place must not be added twice.
    if (platform::MessageWindow* owner = platform::WindowFromHandle(GetParent())) {
        origin = owner->GetWindowRect();
        // A page inside a frame has its place in the frame's coordinates.
        platform::MessageWindow* frame = ParentFrame();
        if (frame && frame != owner) {
            origin.x += frame->GetWindowRect().x;
            origin.y += frame->GetWindowRect().y;
        }
    }
    MoveWindow(origin.x + kOffsetX, origin.y + kOffsetY, kWidth, kHeight);

    PostToMain(WM_DISABLE_MAIN_CONTROLS);
    return true;
}

platform::LRESULT CStudyDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_CLOSEPAGE: EndDialog(platform::IDOK); return 0;
    case platform::WM_TIMER: OnTimer(static_cast<unsigned>(wParam.Int())); return 0;
    default: return CDHtmlDialog::OnMessage(msg, wParam, lParam);
    }
}

void CStudyDlg::OnCancel() {
    OnButtonClose();
}

// True keeps the input from going further: right clicks do nothing, Escape does not close the
// window, and Enter goes to the spelling check, even when that declines to act because a step is
// under way.
bool CStudyDlg::PreTranslateMessage(unsigned msg, unsigned key) {
    if (msg == platform::WM_RBUTTONDOWN || msg == platform::WM_RBUTTONDBLCLK) return true;
    if (msg != platform::WM_KEYDOWN) return false;
    if (key == platform::VK_ESCAPE) return true;
    if (key == platform::VK_RETURN) {
        OnEnterButton();
        return true;
    }
    return false;
}

// ---- The word on the page ----

void CStudyDlg::SetCurrentWord(const tagWord* word) {
    m_pCurWord = word;
    // At the end of the list the last word stays what it was.
    if (!word) return;
    m_pLastWord = word;
    // Released only after both pointers have moved to the new word, since they may have pointed
    // into the owned one. The word passed in must therefore not be the owned word itself.
    m_ownedWord.reset();
}

void CStudyDlg::SetCurrentWord(std::unique_ptr<tagWord> word) {
    // The owned word is kept here, because m_pLastWord may still point to it after the end of the
    // list.
    if (!word) {
        m_pCurWord = nullptr;
        return;
    }
    // This frees the previous owned word, so both pointers must be set again right after it.
    m_ownedWord = std::move(word);
    m_pCurWord = m_pLastWord = m_ownedWord.get();
}

void CStudyDlg::ShowCurrentWord() {
    PostScript("setInfo", pages::MeaningWithoutBreaks(m_pCurWord->chinese), m_pCurWord->spell, m_pCurWord->phonetic);
    PostScript("add_textbox_btn", m_pCurWord->spell);
    PostScript("setCaretPosition");
}

void CStudyDlg::PlayCurrentWord() {
    if (m_pCurWord) pages::PlayPronunciation(m_player, m_pCurWord->sound, m_pCurWord->soundlen);
}

// An id that does not begin with a number gives 0.
int CStudyDlg::UserId() const {
    return static_cast<int>(std::strtol(CUser::GetInstance()->Info().id.c_str(), nullptr, 10));
}

void CStudyDlg::PostToMain(unsigned msg) const {
    if (const platform::HWND main = platform::FindWindow(kMainWindowTitle)) platform::PostMessage(main, msg);
}

void CStudyDlg::PostToParent(unsigned msg) const {
    if (m_hParentWnd != 0) platform::PostMessage(m_hParentWnd, msg);
}

// Sent rather than posted, so it returns only after the main window has handled the result. It
// reads the word on the page, so the answer handlers call it before PopNextWord, with 3 for a
// remembered word and 2 for one not remembered.
void CStudyDlg::SendResult(int state) const {
    if (m_hNotifyWnd != 0 && m_pCurWord) platform::SendMessage(m_hNotifyWnd, WM_WORD_RESULT, m_pCurWord->code, state);
}

std::int64_t RunUnitStudyWindow(StudyMode mode, CStudyWords& unit, platform::HWND page, platform::HWND mainWindow) {
    CStudyDlg study(page);
    if (mode == StudyMode::Review) {
        study.review(&unit);
    } else {
        study.Study(&unit);
    }
    study.SetParentWnd(page);
    study.SetNotifyWnd(mainWindow);
    return study.DoModal();
}

std::int64_t RunSecondStudyWindow(CUnfamiliarWords& words, platform::HWND page, platform::HWND mainWindow) {
    CStudyDlg study(page);
    study.studySecondWords(&words);
    study.SetParentWnd(page);
    study.SetNotifyWnd(mainWindow);
    return study.DoModal();
}
