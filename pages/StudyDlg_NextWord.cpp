// CStudyDlg: which word comes next. In the first study and the review an
// instant word of the session that is due again comes before the unit's
// next word; the other modes go through their list in order.

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/StudyDlg.h"
#include "platform/UiLoop.h"

void CStudyDlg::PopNextWord() {
    Guarded("void CStudyDlg::OnDocumentComplete", "弹出下一个单词出错", [&] {
        WordSource& source = Source();
        if (source.TakeNext()) return;  // an instant word is on the page already
        if (!m_pCurWord) {
            OnListEnd();
            return;
        }
        source.ShowNext();
        ShowCurrentWord();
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
