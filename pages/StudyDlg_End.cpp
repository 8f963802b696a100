// CStudyDlg: the three ways a session ends: the list runs out, the pupil
// closes the window, or there was nothing to study. Each stores what the
// mode stores, tells the opening page and the main window, and ends the
// window, whatever fails on the way.

#include <cstdio>
#include <utility>

#include "data/session/User.h"
#include "pages/StudyDlg.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

// Runs the function when the scope is left, also by an exception.
template <class Fn>
class AtExit {
public:
    explicit AtExit(Fn fn) : fn_(std::move(fn)) {}
    ~AtExit() { fn_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    Fn fn_;
};

std::string SecondStudyQuestion(int words) {
    char text[128];
    std::snprintf(text, sizeof text, "你有%d个生词需要熟记，是否开始生词熟记？", words);
    return text;
}

const char* EmptyListMessage(StudyMode mode) {
    switch (mode) {
    case StudyMode::FirstStudy:
    case StudyMode::Review: return "本单元单词数为0，请学习下个单元。";
    case StudyMode::TodayWords: return "没有今日任务，请学习其它内容。";
    case StudyMode::UnfamiliarWords: return "没有生词，请学习其它内容。";
    case StudyMode::SecondStudy: return CStudyDlg::kNoSecondStudyWords;
    }
    return "";
}

}  // namespace

void CStudyDlg::OnListEnd() {
    m_ended = true;
    // The window ends and the main window's parts come back even when a
    // store fails; the store has reported its failure.
    AtExit last([this] {
        EndDialog(platform::IDOK);
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
    });
    PostScript("stopTime");
    switch (m_mode) {
    case StudyMode::FirstStudy:
    case StudyMode::Review: EndUnitSession(); break;
    case StudyMode::TodayWords:
        platform::ShowMessageBox("恭喜你，今日任务学习完成！");
        PostToParent(WM_REFRESH_TODAY_WORDS);
        break;
    case StudyMode::UnfamiliarWords:
        platform::ShowMessageBox("你可以到“巧记单词”或“问吧”中查看生词的记忆技巧！");
        break;
    case StudyMode::SecondStudy:
        PostToParent(WM_UPDATE_UNIT_INFO);
        platform::ShowMessageBox("生词熟记完成，请进行单元过关！");
        break;
    }
}

void CStudyDlg::EndUnitSession() {
    const std::string unitCode = m_pStudyWords->GetCurrentUnitCode();
    const int elapsed = static_cast<int>(platform::CurrentClock().Now() - m_startTime);
    m_pStudyWords->StudyComplete(UserId(), m_startTime, elapsed, static_cast<int>(m_mode), m_studiedCount);
    // The instant words go into the book and leave the session's list,
    // whatever follows: a later session starts with none of them.
    CUser* session = CUser::GetInstance();
    session->MemoryWords().FinishSession(false);

    WordRecordList secondWords = session->Unfamiliar().GetUnitSecondWords(unitCode);
    if (secondWords.empty()) {
        PostToParent(WM_UPDATE_UNIT_INFO);
        platform::ShowMessageBox("本单元所有单词已学完，你可以开始单元过关了！");
        return;
    }
    const int answer = platform::ShowMessageBox(SecondStudyQuestion(static_cast<int>(secondWords.size())), "提示信息",
                                                platform::MB_OKCANCEL);
    EndDialog(platform::IDOK);
    if (answer == platform::IDOK) {
        ShowWindow(false);
        RunSecondStudy(std::move(secondWords));
    }
    PostToParent(WM_UPDATE_UNIT_INFO);
}

// The unit's second study, in a window of its own that tells no page and
// no main window; this one has ended and waits behind it.
void CStudyDlg::RunSecondStudy(WordRecordList secondWords) {
    CUnfamiliarWords words;
    words.SetWords(std::move(secondWords));
    CStudyDlg second(GetParent());
    second.studySecondWords(&words);
    m_secondStudy = &second;
    AtExit forget([this] { m_secondStudy = nullptr; });
    second.DoModal();
}

void CStudyDlg::OnButtonClose() {
    if (m_ended || m_busy) return;
    m_ended = true;
    PostToMain(WM_ENABLE_MAIN_CONTROLS);
    ShowWindow(false);
    AtExit last([this] { EndDialog(platform::IDOK); });
    if (IsUnitMode() && m_pStudyWords) {
        // What was answered so far is stored: the words' states and the log row.
        const int elapsed = static_cast<int>(platform::CurrentClock().Now() - m_startTime);
        m_pStudyWords->StudyComplete(UserId(), m_startTime, elapsed, static_cast<int>(m_mode), m_studiedCount);
        // The words first, then the worker that asks how hard others found them.
        CUser::GetInstance()->MemoryWords().FinishSession(true);
        PostToParent(WM_UPDATE_UNIT_INFO);
    } else if (m_mode == StudyMode::TodayWords) {
        PostToParent(WM_REFRESH_TODAY_WORDS);
    } else if (m_mode == StudyMode::SecondStudy) {
        PostToParent(WM_UPDATE_UNIT_INFO);
    }
}

void CStudyDlg::OnEmptyList() {
    m_ended = true;
    AtExit last([this] {
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
        EndDialog(platform::IDCANCEL);
    });
    platform::ShowMessageBox(EmptyListMessage(m_mode));
}
