// CTestDlg: the run of a test, from the first word to the end of the test.

#include <charconv>
#include <memory>

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "data/userbook/UserBook.h"
#include "pages/LearningPath.h"
#include "pages/Pronunciation.h"
#include "pages/TestDlg.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kDictationResultPage = "TestSoundResult.html";
constexpr const char* kWritingResultPage = "TestChineseResult.html";

constexpr const char* kNoDictationWords = "该单元单词数为0，请测验下个单元或学习其它内容。";
constexpr const char* kNoWritingWords = "该单元单词数为0，请测验下个课程或学习其它内容。";

constexpr std::int64_t kWordRight = 3;
constexpr std::int64_t kWordWrong = 2;

// The signed-in user's id as a number; -1 (a guest's) when it is none.
int SignedInUserId() {
    const std::string& id = CUser::GetInstance()->Info().id;
    int value = -1;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    return error == std::errc() && end == id.data() + id.size() ? value : -1;
}

}  // namespace

// ---- The document ----

void CTestDlg::OnDocumentComplete(const std::string&) {
    Guarded("void  CTestDlg::OnDocumentComplete", "加载测验界面出错", [&] {
        if (!GetPage() || !GetPage()->IsDocumentReady()) return;
        if (phase_ == kResult) return FillResultPage();
        OneAnswerAtATime([&] {
            AnnounceListCount();
            StartRun();
        });
    });
}

// The list tests announce as many words as they will ask.
void CTestDlg::AnnounceListCount() {
    switch (Source()) {
    case TestSource::Unit: return;
    case TestSource::TodayWords: CUser::GetInstance()->GenerateTodayWords(); break;
    case TestSource::UnfamiliarWords: break;
    }
    listCount_ = total_ = words_.ListCount();
}

// ---- The first word ----

// Also the "TESTSOUND" and "TESTCHINESE" clicks: the word at the current
// index is shown again, counted once all the same.
void CTestDlg::StartRun() {
    if (phase_ != kTesting) return;
    int announced = listCount_;
    if (IsUnitTest()) {
        LoadTextbookFacts();
        announced = total_ = unitWordCount_;
    }
    current_ = PresentWordFromIndex();
    if (!current_) {
        platform::ShowMessageBox(kind_ == TestKind::Dictation ? kNoDictationWords : kNoWritingWords);
        PostToMain(WM_ENABLE_MAIN_CONTROLS);
        Finish(platform::IDOK);
        return;
    }
    answerState_ = kAnswering;
    PostScript("setWordsNum", announced);
    tally_.Asked(wordIndex_);
    position_ = wordIndex_ + 1;  // where the pupil is in the list, also when shown again
    PostScript("setNowPos", position_);
    PostScript("setWrongCount", tally_.WrongCount());
    if (kind_ == TestKind::Dictation) {
        PostScript("setInfo", current_->spell);
        PostScript("add_textbox_btn", current_->spell);
        PostScript("setCaretPosition");
        PostScript("initT", total_);
        platform::SetTimer(Handle(), kPlayTimer, kPlayDelayMs);
    } else {
        PostScript("setInfo", current_->spell, pages::MeaningWithoutBreaks(current_->chinese));
        PostScript("setCaretPosition");
        PostScript("add_textbox_btn", current_->spell);
        PostScript("initT", total_);
    }
}

// One snapshot of the current textbook per test: a snapshot reads the whole
// textbook file, sounds and all, which every word would otherwise repeat.
void CTestDlg::LoadTextbookFacts() {
    if (textbookLoaded_) return;
    textbookLoaded_ = true;
    const std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
    bookCode_ = book->Book().m_header.code;
    textbookHasWords_ = !book->Book().m_words.empty();
    if (!IsUnitTest()) return;
    if (const auto unit = book->FindUnit(UnitCode())) {
        unitWordCount_ = static_cast<int>(unit->words.size());
    } else if (words_.Unit()) {
        unitWordCount_ = words_.Unit()->getTestWordCount();  // a unit the new snapshot lacks
    }
}

// A unit word that the textbook file lacks is skipped in its place, with a
// report, so the rest of the unit is still asked; without a readable file
// the unit simply has no words.
const tagWord* CTestDlg::PresentWordFromIndex() {
    const tagWord* word = words_.At(wordIndex_);
    if (!IsUnitTest()) return word;
    LoadTextbookFacts();
    while (!word && textbookHasWords_ && wordIndex_ < unitWordCount_) {
        ReportError("const tagWord* CTestDlg::PresentWordFromIndex",
                    "教材文件中没有本单元的一个单词，已跳过: " + UnitCode());
        ++wordIndex_;
        word = words_.At(wordIndex_);
    }
    return word;
}

// ---- Answers ----

void CTestDlg::Commit() {
    if (phase_ != kTesting || answerState_ == kEnded || !current_) return;
    const std::optional<std::string> verdict = CallScript("test");
    // A page that could not judge the answer has not judged it wrong; a
    // window closed while the page judged takes no answer.
    if ((verdict != "true" && verdict != "false") || endResult_) return;
    if (*verdict == "true") {
        if (IsUnitTest()) SendToMain(WM_WORD_RESULT, current_->code, kWordRight);
        PostScript("goToNext");
        Next();
        return;
    }
    answerState_ = kAnsweredWrong;
    if (IsUnitTest()) CUser::GetInstance()->MemoryWords().AddWord(current_, UnitCode());
    tally_.Wrong(wordIndex_, *current_, GetElementValue(kAnswerBox).value_or(""));
    if (IsUnitTest()) SendToMain(WM_WORD_RESULT, current_->code, kWordWrong);
}

// A word passed over counts as asked and not as wrong.
void CTestDlg::Next() {
    if (phase_ != kTesting || answerState_ == kEnded || !current_ || endResult_) return;
    answerState_ = kAnswering;
    LoadTextbookFacts();
    const std::string code = current_->code;
    CUser::GetInstance()->WithDb([&](CDBAccess& db) { db.SetWordTaskDone(code, bookCode_, todayText_); });
    ++wordIndex_;
    current_ = PresentWordFromIndex();
    if (!current_) return EndOfTest();
    tally_.Asked(wordIndex_);
    position_ = wordIndex_ + 1;  // a skipped word keeps its place
    ShowWord();
}

void CTestDlg::ShowWord() {
    if (kind_ == TestKind::Dictation) {
        PostScript("setInfo", current_->spell);
        PostScript("add_textbox_btn", current_->spell);
        PostScript("setCaretPosition");
        PostScript("setNowPos", position_);
        PostScript("setWrongCount", tally_.WrongCount());
        platform::SetTimer(Handle(), kPlayTimer, kPlayDelayMs);
    } else {
        PostScript("setNowPos", position_);
        PostScript("setWrongCount", tally_.WrongCount());
        PostScript("setInfo", current_->spell, pages::MeaningWithoutBreaks(current_->chinese));
        PostScript("add_textbox_btn", current_->spell);
        PostScript("setCaretPosition");
    }
}

void CTestDlg::PlayCurrentWord() {
    if (!current_ || current_->sound.empty()) return;
    pages::PlayPronunciation(player_, current_->sound, current_->soundlen);
}

// ---- The end ----

void CTestDlg::EndOfTest() {
    answerState_ = kEnded;
    platform::KillTimer(Handle(), kPlayTimer);
    mark_ = tally_.Mark();
    if (IsUnitTest()) StoreUnitResult();
    phase_ = kResult;
    NavigateLocal(kind_ == TestKind::Dictation ? kDictationResultPage : kWritingResultPage);
}

// The wrong words into the book first, then the textbook page hears of the
// test, then the log row and the unit's mark, then the page looks again.
void CTestDlg::StoreUnitResult() {
    StoreInstantWords();
    SendToBook(WM_UPDATE_UNIT_INFO);
    SendToBook(WM_SELECT_UNIT_TAB);
    words_.Unit()->TestComplete(SignedInUserId(), startTime_, ElapsedSeconds(), mark_);
    CUser::GetInstance()->UserBook().SetScore(UnitCode(), mark_);
    SendToBook(WM_REFRESH_BOOK_TIPS);
}
