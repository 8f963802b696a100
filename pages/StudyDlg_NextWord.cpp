// CStudyDlg: which word comes next. In the first study and the review an
// instant word of the session that is due again comes before the unit's
// next word; the other modes go through their list in order.

#include "data/common/ErrorReport.h"
#include "data/session/Session.h"
#include "pages/StudyDlg.h"
#include "platform/UiLoop.h"

namespace {

constexpr int kReviewLastDays = 180;

}  // namespace

void CStudyDlg::PopNextWord() {
    Guarded("void CStudyDlg::OnDocumentComplete", "弹出下一个单词出错", [&] {
        switch (m_mode) {
            case StudyMode::FirstStudy:
            case StudyMode::Review:
                if (PopNextUnitWord()) return;  // an instant word is on the page already
                break;
            case StudyMode::TodayWords:
                SetCurrentWord(m_pTodayWords->GetNextWord(m_nextIndex++));
                break;
            case StudyMode::UnfamiliarWords:
            case StudyMode::SecondStudy:
                SetCurrentWord(m_pWordList->GetNextWord(m_nextIndex++));
                break;
        }
        if (!m_pCurWord) {
            OnListEnd();
            return;
        }
        ShowNextListWord();
    });
}

// Modes 0 and 1: a due instant word, else the unit's next word (the
// instant words are copies; the unit's words belong to the source). True
// when an instant word came back and is shown.
bool CStudyDlg::PopNextUnitWord() {
    const bool firstStudy = m_mode == StudyMode::FirstStudy;
    CMemoryWords& memory = CUser::GetInstance()->MemoryWords();
    if (memory.GetCount() == 0) {
        SetCurrentWord(firstStudy ? NextUnstudiedWord() : NextIndexedWord());
        MoveUnitPosition();
        PostScript("setNowPos", m_unitPos);
        return false;
    }
    // Taking a due word moves it up its ladder even when it is not shown.
    std::unique_ptr<tagWord> due = memory.GetNextUnStudyWord();
    if (due && (!m_pLastWord || due->spell != m_pLastWord->spell)) {
        SetCurrentWord(std::move(due));
        if (firstStudy) {
            m_repeat = 1;
            PostScript("SetChineseRed");
        }
        ShowCurrentWord();
        return true;
    }
    SetCurrentWord(firstStudy ? NextUnstudiedWord() : NextIndexedWord());
    MoveUnitPosition();
    PostScript("setNowPos", m_unitPos);
    if (firstStudy) PostScript("SetChineseBlack");
    m_repeat = 0;
    return false;
}

// The counters and marks of a new word of the other modes, then the word.
void CStudyDlg::ShowNextListWord() {
    if (m_mode == StudyMode::TodayWords) {
        if (m_todayPos < m_todayWordCount) ++m_todayPos;
        PostScript("setNowPos", m_todayPos);
        m_pTodayWords->UpdateStudyCount(m_pCurWord->code);
        if (m_pTodayWords->Words()[static_cast<std::size_t>(m_nextIndex - 1)]->State == kReviewLastDays) {
            SendResult(3);
        }
    } else if (IsListMode()) {
        if (m_listPos < m_listWordCount) ++m_listPos;
        if (m_mode == StudyMode::SecondStudy) m_pWordList->UpdateSecondSign(m_pCurWord->code);
        PostScript("setNowPos", m_listPos);
        m_pWordList->UpdateStudyCount(m_pCurWord->code);
    }
    ShowCurrentWord();
}

const tagWord* CStudyDlg::NextUnstudiedWord() {
    for (;;) {
        if (!m_pStudyWords) return nullptr;
        const tagWord* word = m_pStudyWords->GetNextUnStudyWord();
        if (word || m_unstudiedLeft <= 0 || !m_hasContent) return word;
        // The unit lists a word the textbook file does not hold. It is
        // passed as studied, so the next answer marks the word it belongs to.
        ReportMissingWord();
        MarkUnitWordStudied();
        MoveUnitPosition();
    }
}

const tagWord* CStudyDlg::NextIndexedWord() {
    for (;;) {
        if (!m_pStudyWords) return nullptr;
        const int index = m_nextIndex++;
        const tagWord* word = m_pStudyWords->GetNextWord(index);
        if (word || index >= m_unitWordCount || !m_hasContent) return word;
        ReportMissingWord();
        MoveUnitPosition();
    }
}

void CStudyDlg::ReportMissingWord() const {
    ReportError("void CStudyDlg::PopNextWord",
                "教材文件中没有本单元的一个单词，已跳过: " + UnitCodeOfSource(m_pStudyWords));
}

void CStudyDlg::MoveUnitPosition() {
    if (m_unitPos < m_unitWordCount) ++m_unitPos;
}
