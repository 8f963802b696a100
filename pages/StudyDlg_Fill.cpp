// CStudyDlg: the page's titles and counters and the first word, once the
// document has loaded.

#include "data/session/User.h"
#include "pages/LearningPath.h"
#include "pages/StudyDlg.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kFirstStudyTitle = "单词初记";
constexpr const char* kSecondStudyTitle = "生词熟记";
constexpr const char* kTodayTitle = "今日任务学习";
constexpr const char* kUnfamiliarTitle = "生词学习";
constexpr int kReviewLastDays = 180;

}  // namespace

std::string CStudyDlg::UnitCodeOfSource(CStudyWords* source) {
    return source ? source->GetCurrentUnitCode() : std::string();
}

void CStudyDlg::OnDocumentComplete(const std::string&) {
    // A document that completes again (a reload) shows the same word: taking
    // another would skip one and count the session twice.
    if (m_filled || m_ended) return;
    FillFirstWord();
}

void CStudyDlg::FillFirstWord() {
    std::unique_ptr<CUserBook> book;
    if (IsUnitMode()) {
        book = CUser::GetInstance()->GetCurrentBook();
        const std::shared_ptr<CUserUnit> unit = book->FindUnit(UnitCodeOfSource(m_pStudyWords));
        m_unitWordCount = unit ? pages::WordCount(*unit) : 0;
        m_hasContent = !book->Book().m_words.empty();
        if (m_mode == StudyMode::FirstStudy) {
            m_unitPos = unit ? pages::StudiedCount(*unit) + 1 : 1;
            m_unstudiedLeft = unit ? pages::UnstudiedCount(*unit) : 0;
        }
    }
    if (!GetPage() || !GetPage()->IsDocumentReady()) return;
    m_filled = true;
    BusyStep step(m_busy);

    switch (m_mode) {
        case StudyMode::FirstStudy:
            SetCurrentWord(NextUnstudiedWord());
            break;
        case StudyMode::Review:
            SetCurrentWord(NextIndexedWord());
            break;
        case StudyMode::TodayWords:
            SetCurrentWord(m_pTodayWords ? m_pTodayWords->GetNextWord(m_nextIndex++) : nullptr);
            if (m_pCurWord && m_pTodayWords->Words()[static_cast<std::size_t>(m_nextIndex - 1)]->State == kReviewLastDays) {
                SendResult(3);
            }
            break;
        case StudyMode::UnfamiliarWords:
        case StudyMode::SecondStudy:
            SetCurrentWord(m_pWordList ? m_pWordList->GetNextWord(m_nextIndex++) : nullptr);
            break;
    }
    if (!m_pCurWord) {
        OnEmptyList();
        return;
    }

    switch (m_mode) {
        case StudyMode::FirstStudy:
        case StudyMode::Review:
            PostScript("setWordsNum", m_unitWordCount);
            PostScript("setNowPos", m_unitPos);
            PostScript("setDlgTitle", kFirstStudyTitle);
            ShowBookTitle(*book, UnitCodeOfSource(m_pStudyWords));
            break;
        case StudyMode::TodayWords:
            m_todayWordCount = m_pTodayWords->GetCount();
            PostScript("setWordsNum", m_todayWordCount);
            PostScript("setNowPos", m_todayPos);
            m_pTodayWords->UpdateStudyCount(m_pCurWord->code);
            PostScript("setDlgTitle3", kTodayTitle);
            break;
        case StudyMode::UnfamiliarWords:
            PostScript("setDlgTitle3", kUnfamiliarTitle);
            break;
        case StudyMode::SecondStudy:
            PostScript("setDlgTitle", kSecondStudyTitle);
            ShowBookTitle(*CUser::GetInstance()->GetCurrentBook(), m_pWordList->Words().front()->UnitCode);
            m_pWordList->UpdateSecondSign(m_pCurWord->code);
            break;
    }
    if (IsListMode()) {
        PostScript("setWordsNum", m_listWordCount);
        PostScript("setNowPos", m_listPos);
        m_pWordList->UpdateStudyCount(m_pCurWord->code);
    }

    PostScript("studyTime");
    ShowCurrentWord();
    platform::SetTimer(Handle(), kCommitTimer, kCommitTimerMs);
}

void CStudyDlg::ShowBookTitle(const CUserBook& book, const std::string& unitCode) {
    PostScript("setDlgTitle2", book.Book().m_header.name, pages::TitleUnitNumber(unitCode));
}
