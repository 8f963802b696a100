// CStudyDlg: the page's titles and counters and the first word, once the
// document has loaded.

#include "data/session/User.h"
#include "pages/LearningPath.h"
#include "pages/StudyDlg.h"
#include "platform/UiLoop.h"

// A null source gives an empty code. FillFirstWord then goes by what FindUnit returns: with no
// unit found the word count is 0 and the position 1.
std::string CStudyDlg::UnitCodeOfSource(CStudyWords* source) {
    return source ? source->GetCurrentUnitCode() : std::string();
}

void CStudyDlg::OnDocumentComplete(const std::string&) {
    // A document that completes again (a reload) shows the same word: taking
    // another would skip one and count the session twice.
    if (m_filled || m_ended) return;
    // m_filled is set inside FillFirstWord and only past its page check, so a call that finds the
    // page not ready leaves the filling to a later completion.
    FillFirstWord();
}

void CStudyDlg::FillFirstWord() {
    WordSource& source = Source();
    source.Prepare();
    if (!GetPage() || !GetPage()->IsDocumentReady()) return;
    m_filled = true;
    BusyStep step(m_busy);

    source.TakeFirst();
    if (!m_pCurWord) {
        OnEmptyList();
        return;
    }
    source.ShowFirst();

    PostScript("studyTime");
    ShowCurrentWord();
    platform::SetTimer(Handle(), kCommitTimer, kCommitTimerMs);
}

// The caller supplies the book: the unit modes pass the one already loaded for the counters, the
// second study fetches its own.
void CStudyDlg::ShowBookTitle(const CUserBook& book, const std::string& unitCode) {
    PostScript("setDlgTitle2", book.Book().m_header.name, pages::TitleUnitNumber(unitCode));
}
