// CStudyDlg: the word sources of the modes: where the words come from and
// what the page shows of each.

#include "data/session/User.h"
#include "pages/LearningPath.h"
#include "pages/StudyDlg.h"

namespace {

constexpr const char* kFirstStudyTitle = "单词初记";
constexpr const char* kSecondStudyTitle = "生词熟记";
constexpr const char* kTodayTitle = "今日任务学习";
constexpr const char* kUnfamiliarTitle = "生词学习";
constexpr int kReviewLastDays = 180;

}  // namespace

// The first study (the unit's unstudied words) and the review (all of them,
// in order), with the session's instant words coming back between them.
class CStudyDlg::UnitSource : public CStudyDlg::WordSource {
public:
    UnitSource(CStudyDlg& dlg, bool firstStudy) : WordSource(dlg), firstStudy_(firstStudy) {}

    // FillFirstWord calls this before it tests whether the page is ready, so it can run again on a
    // later call; it sets counters and posts nothing to the page.
    void Prepare() override {
        book_ = CUser::GetInstance()->GetCurrentBook();
        const std::shared_ptr<CUserUnit> unit = book_->FindUnit(UnitCodeOfSource(dlg_.m_pStudyWords));
        // A unit the book does not hold counts as 0 words, which makes NextIndexedWord stop at the
        // first missing word.
        dlg_.m_unitWordCount = unit ? pages::WordCount(*unit) : 0;
        // With no words in the textbook, the loops that skip missing words return at once instead
        // of walking through the whole unit.
        dlg_.m_hasContent = !book_->Book().m_words.empty();
        if (firstStudy_) {
            // The position is that of the word about to be studied: with 5 of 20 words studied it
            // starts at 6, and 15 are left.
            dlg_.m_unitPos = unit ? pages::StudiedCount(*unit) + 1 : 1;
            dlg_.m_unstudiedLeft = unit ? pages::UnstudiedCount(*unit) : 0;
        }
    }
    void TakeFirst() override { dlg_.SetCurrentWord(firstStudy_ ? dlg_.NextUnstudiedWord() : dlg_.NextIndexedWord()); }
    void ShowFirst() override {
        dlg_.PostScript("setWordsNum", dlg_.m_unitWordCount);
        // Sent after TakeFirst because skipping a word the textbook lacks has already moved the
        // position on.
        dlg_.PostScript("setNowPos", dlg_.m_unitPos);
        dlg_.PostScript("setDlgTitle", kFirstStudyTitle);
        dlg_.ShowBookTitle(*book_, UnitCodeOfSource(dlg_.m_pStudyWords));
        book_.reset();
    }
    // True means PopNextUnitWord has already shown an instant word, so PopNextWord must not go on
    // to ShowNext.
    bool TakeNext() override { return dlg_.PopNextUnitWord(); }

private:
    bool firstStudy_;
    std::unique_ptr<CUserBook> book_;  // from Prepare to the first word's title
};

// A copy of today's review list, in order.
class CStudyDlg::TodaySource : public CStudyDlg::WordSource {
public:
    using WordSource::WordSource;

    void TakeFirst() override {
        (void)TakeNext();
        // An empty or absent list leaves no current word, and TellLastReview would then index a
        // row that is not there.
        if (dlg_.m_pCurWord) TellLastReview();
    }
    void ShowFirst() override {
        // Fixed here for the session; ShowNext stops the shown position at this count.
        dlg_.m_todayWordCount = dlg_.m_pTodayWords->GetCount();
        dlg_.PostScript("setWordsNum", dlg_.m_todayWordCount);
        dlg_.PostScript("setNowPos", dlg_.m_todayPos);
        dlg_.m_pTodayWords->UpdateStudyCount(dlg_.m_pCurWord->code);
        dlg_.PostScript("setDlgTitle3", kTodayTitle);
    }
    // False sends PopNextWord on to its own test for the end of the list. The index goes up even
    // when no word comes back, so it is one past the word last asked for.
    bool TakeNext() override {
        dlg_.SetCurrentWord(dlg_.m_pTodayWords ? dlg_.m_pTodayWords->GetNextWord(dlg_.m_nextIndex++) : nullptr);
        return false;
    }
    void ShowNext() override {
        if (dlg_.m_todayPos < dlg_.m_todayWordCount) ++dlg_.m_todayPos;
        dlg_.PostScript("setNowPos", dlg_.m_todayPos);
        dlg_.m_pTodayWords->UpdateStudyCount(dlg_.m_pCurWord->code);
        TellLastReview();
    }

private:
    // A word at its last review step is told to the main window as known.
    void TellLastReview() const {
        const auto& words = dlg_.m_pTodayWords->Words();
        // TakeNext has already raised the index: a word taken with index 4 leaves m_nextIndex at
        // 5, so its row is 4. Call this only after a word was taken. The match is exact, so any
        // other State sends nothing.
        if (words[static_cast<std::size_t>(dlg_.m_nextIndex - 1)]->State == kReviewLastDays) dlg_.SendResult(3);
    }
};

// A copy of the unfamiliar-word book, or the unit's second-study words.
class CStudyDlg::ListSource : public CStudyDlg::WordSource {
public:
    ListSource(CStudyDlg& dlg, bool secondStudy) : WordSource(dlg), secondStudy_(secondStudy) {}

    void TakeFirst() override { (void)TakeNext(); }
    void ShowFirst() override {
        // Not null here: ShowFirst runs only when there is a current word, and TakeFirst got that
        // word from this list.
        CUnfamiliarWords& list = *dlg_.m_pWordList;
        if (secondStudy_) {
            dlg_.PostScript("setDlgTitle", kSecondStudyTitle);
            // The unit in the title comes from the list's first word, not from m_pStudyWords as in
            // UnitSource.
            dlg_.ShowBookTitle(*CUser::GetInstance()->GetCurrentBook(), list.Words().front()->UnitCode);
            list.UpdateSecondSign(dlg_.m_pCurWord->code);
        } else {
            dlg_.PostScript("setDlgTitle3", kUnfamiliarTitle);
        }
        dlg_.PostScript("setWordsNum", dlg_.m_listWordCount);
        dlg_.PostScript("setNowPos", dlg_.m_listPos);
        list.UpdateStudyCount(dlg_.m_pCurWord->code);
    }
    bool TakeNext() override {
        dlg_.SetCurrentWord(dlg_.m_pWordList ? dlg_.m_pWordList->GetNextWord(dlg_.m_nextIndex++) : nullptr);
        return false;
    }
    void ShowNext() override {
        // In a list of 10 the position stops at 10.
        if (dlg_.m_listPos < dlg_.m_listWordCount) ++dlg_.m_listPos;
        if (secondStudy_) dlg_.m_pWordList->UpdateSecondSign(dlg_.m_pCurWord->code);
        dlg_.PostScript("setNowPos", dlg_.m_listPos);
        dlg_.m_pWordList->UpdateStudyCount(dlg_.m_pCurWord->code);
    }

private:
    bool secondStudy_;
};

// The source is made on first use and kept, so m_mode must be set before the first call and a
// later change has no effect. A new mode needs a case here, since the return dereferences
// m_source.
CStudyDlg::WordSource& CStudyDlg::Source() {
    if (!m_source) {
        switch (m_mode) {
        case StudyMode::FirstStudy:
        case StudyMode::Review: m_source = std::make_unique<UnitSource>(*this, m_mode == StudyMode::FirstStudy); break;
        case StudyMode::TodayWords: m_source = std::make_unique<TodaySource>(*this); break;
        case StudyMode::UnfamiliarWords:
        case StudyMode::SecondStudy:
            m_source = std::make_unique<ListSource>(*this, m_mode == StudyMode::SecondStudy);
            break;
        }
    }
    return *m_source;
}
