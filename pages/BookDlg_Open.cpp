// CBookDlg: the windows the learning path opens (first and second study,
// the unit tests) and the registration. Each runs modally; the page learns
// what changed from the messages they send back.

#include <algorithm>

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/LearningPath.h"
#include "pages/StudyDlg.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"

std::unique_ptr<CUserBook> CBookDlg::SnapshotOfCurrentUnit() const {
    std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
    book->SetCurrentUnitCode(m_unitCode);
    return book;
}

void CBookDlg::OnFirstStudy() {
    Guarded("HRESULT CBookDlg::OnFirstStudy", "单词初记学习按钮出错", [&] {
        // One snapshot serves both the count and the window: counting changes nothing.
        const std::unique_ptr<CUserBook> book = SnapshotOfCurrentUnit();
        const std::shared_ptr<CUserUnit> unit = book->CurrentUnit();
        const int unstudied = unit ? pages::UnstudiedCount(*unit) : 0;
        if (m_runFirstStudy) {
            m_runFirstStudy(unstudied == 0 ? UnitStudyKind::Review : UnitStudyKind::First, *book, Handle(), m_hMainWnd);
        }
    });
}

void CBookDlg::OnSecondStudy() {
    Guarded("HRESULT CBookDlg::OnSecondStudy", "单词熟记学习按钮出错", [&] {
        // Nothing to show (a unit never studied, or only words that have left
        // the book): said at once, without an empty window behind the message.
        // The main window gets its parts back, which a test's "SECONDSTUDY"
        // left to the study window.
        const bool anyInBook = std::any_of(m_secondWords.begin(), m_secondWords.end(),
                                           [](const WordRecordPtr& word) { return word && word->Flag == 0; });
        if (!anyInBook) {
            platform::ShowMessageBox(CStudyDlg::kNoSecondStudyWords);
            PostToMain(WM_ENABLE_MAIN_CONTROLS);
            return;
        }
        // A copy of the list: it shares the page's records, which stay the page's.
        CUnfamiliarWords words;
        words.SetWords(m_secondWords);
        if (m_runSecondStudy) m_runSecondStudy(words, Handle(), m_hMainWnd);
    });
}

void CBookDlg::OnTestChinese() {
    Guarded("HRESULT CBookDlg::OnTestChinese", "默写过关按钮出错", [&] { RunUnitTest(UnitTestKind::Written); });
}

void CBookDlg::OnTestSound() {
    Guarded("HRESULT CBookDlg::OnTestSound", "听写过关按钮出错", [&] { RunUnitTest(UnitTestKind::Dictation); });
}

void CBookDlg::RunUnitTest(UnitTestKind kind) {
    if (!m_runUnitTest) return;
    const std::unique_ptr<CUserBook> book = SnapshotOfCurrentUnit();
    m_runUnitTest(kind, *book, Handle());
}

// The frame belongs to the main window this page sits in, and tells it
// when it opens, when it goes and when the pupil goes on to sign in.
void CBookDlg::OnRegister() {
    if (m_runRegistration) m_runRegistration(Handle(), m_hMainWnd);
}
