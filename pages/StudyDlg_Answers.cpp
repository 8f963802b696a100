// CStudyDlg: the pupil's answers ("REMEMBER", "UNREMEMBER"), checking the
// typed spelling ("COMMIT", Enter), the pronunciation ("PLAY") and the two
// timers.

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/StudyDlg.h"
#include "platform/UiLoop.h"

void CStudyDlg::MarkUnitWordStudied() {
    m_pStudyWords->UpdateWordnState();
    if (m_unstudiedLeft > 0) --m_unstudiedLeft;
}

void CStudyDlg::OnButtonTest() {
    Guarded("HRESULT CStudyDlg::OnButtonTest", "学习记住了按钮出错", [&] {
        // Before the first word and after the last there is nothing to answer.
        if (!CanAnswer()) return;
        BusyStep step(m_busy);
        platform::KillTimer(Handle(), kHideWordTimer);
        if (m_mode == StudyMode::FirstStudy && !m_repeat) {
            ++m_studiedCount;
            MarkUnitWordStudied();
        }
        if (m_mode == StudyMode::TodayWords) m_pTodayWords->Save();
        if (IsUnitMode() && !m_repeat) SendResult(3);
        PopNextWord();
    });
}

void CStudyDlg::OnButtonUnRemember() {
    Guarded("HRESULT CStudyDlg::OnButtonUnRemember", "学习没记住按钮出错", [&] {
        if (!CanAnswer()) return;
        BusyStep step(m_busy);
        platform::KillTimer(Handle(), kHideWordTimer);
        if (IsUnitMode() && !m_repeat) {
            SendResult(2);
            CUser::GetInstance()->MemoryWords().AddWord(m_pCurWord, m_pStudyWords->GetCurrentUnitCode());
        }
        if (m_mode == StudyMode::FirstStudy && !m_repeat) {
            ++m_studiedCount;
            MarkUnitWordStudied();
        }
        if (m_mode == StudyMode::TodayWords) m_pTodayWords->Save();
        PopNextWord();
    });
}

void CStudyDlg::OnButtonCommit() {
    Guarded("HRESULT CStudyDlg::OnButtonCommit", "学习提交按钮出错", [&] { Commit(); });
}

// A wrong spelling is answered with the word's pronunciation.
void CStudyDlg::Commit() {
    if (!CanAnswer()) return;
    BusyStep step(m_busy);
    const std::optional<std::string> right = CallScript("commit");
    platform::KillTimer(Handle(), kHideWordTimer);
    if (right && *right == "false") PlayCurrentWord();
}

void CStudyDlg::OnEnterButton() {
    Guarded("void CStudyDlg::OnEnterButton", "学习界面回车键", [&] {
        if (!CanAnswer()) return;
        {
            BusyStep step(m_busy);
            PostScript("removeCursor");
        }
        Commit();
    });
}

void CStudyDlg::OnButtonPlay() {
    Guarded("HRESULT CStudyDlg::OnButtonPlay", "学习播放按钮出错", [&] {
        if (!CanAnswer()) return;
        BusyStep step(m_busy);
        PostScript("ShowWord");
        platform::SetTimer(Handle(), kHideWordTimer, kHideWordTimerMs);
        PlayCurrentWord();
    });
}

// The timers' calls only look at the page and are not waited for; none is
// made in the middle of a step.
void CStudyDlg::OnTimer(unsigned id) {
    if (m_ended || m_busy) return;
    if (id == kCommitTimer) {
        PostScript("commit2");
    } else if (id == kHideWordTimer) {
        PostScript("HideWord");
    }
}
