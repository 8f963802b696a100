#pragma once
// CTestDlg: the test window. It asks a list of words one at a time, as a
// dictation (each word's pronunciation is played and the pupil types its
// spelling) or as a written test (the meaning is shown and the pupil writes
// the word), counts the wrong answers, gives a mark from 0 to 100 and shows
// a result page with the words answered wrong.
//
// Only a unit test counts: its mark becomes the unit's mark, a TestLog row
// is written, its wrong words go into the session's instant words and from
// there into the unfamiliar-word book, and the textbook page is told to
// look at the unit again. Tests of today's words and of the unfamiliar words
// only show their result.
//
// Always run modally by the page that opens it, which keeps the word source
// alive meanwhile; the window does not own it. Window thread only.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "data/audio/Player.h"
#include "data/userbook/StudyWords.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "pages/TestTally.h"
#include "pages/TestWords.h"
#include "ui/DHtmlDialog.h"

enum class TestKind : int {
    Dictation = 0,  // "TestSound.htm": the pronunciation is played
    Writing = 1,    // "TestChinese.htm": the meaning is shown
};

class CTestDlg : public CDHtmlDialog {
public:
    // Where the answer is on the page, and where the window sits.
    static constexpr const char* kAnswerBox = "TEXTBOX";
    static constexpr int kWidth = 477;
    static constexpr int kHeight = 313;
    static constexpr int kOffsetX = 75;  // from the opener's top-left corner
    static constexpr int kOffsetY = 50;
    // A dictation plays each word this long after it is shown.
    static constexpr unsigned kPlayTimer = 1;
    static constexpr unsigned kPlayDelayMs = 1000;

    // 0 while the test page is up, 1 once the result page was asked for.
    enum Phase : int { kTesting = 0, kResult = 1 };
    // 0 answering; 1 a wrong answer was committed, Enter moves on; 2 the test has ended.
    enum AnswerState : int { kAnswering = 0, kAnsweredWrong = 1, kEnded = 2 };

    // The opener: the window over which the test opens.
    explicit CTestDlg(platform::HWND owner = 0);
    ~CTestDlg() override;

    // Preparation, after construction and before the modal run: the source
    // and the kind. Each returns 0.
    int TestSound(CStudyWords* unit);
    int TestChinese(CStudyWords* unit);
    int testSoundTodayWords(CTodayWords* today);
    int testChineseTodayWords(CTodayWords* today);
    int testSoundUnfamiliarWords(CUnfamiliarWords* unfamiliar);
    int testChineseUnfamiliarWords(CUnfamiliarWords* unfamiliar);
    // The textbook page, told when a unit test changed the unit; none for the other openers.
    void SetBookWnd(platform::HWND book) { bookWnd_ = book; }

    TestSource Source() const { return words_.Source(); }
    TestKind Kind() const { return kind_; }
    int GetPhase() const { return phase_; }
    int GetAnswerState() const { return answerState_; }
    int Position() const { return position_; }
    int WordIndex() const { return wordIndex_; }
    const tagWord* CurrentWord() const { return current_; }
    const TestTally& Tally() const { return tally_; }
    int Mark() const { return mark_; }
    // The number of words given to the page at the start.
    int Total() const { return total_; }
    // True while a step of the test (showing a word, judging an answer,
    // moving on) is under way; judging waits for the page's verdict.
    bool IsBusy() const { return answering_; }
    // The result the window ended with (IDOK, IDCANCEL), once it has.
    std::optional<std::int64_t> EndResult() const { return endResult_; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // The window closed from outside (the window manager's close): as "CLOSE",
    // so that the main window's parts come back and the wrong words are kept.
    void OnCancel() override;

protected:
    void OnDocumentComplete(const std::string& url) override;
    void OnNavigationFailed(const std::string& url, const std::string& error) override;
    bool PreTranslateMessage(unsigned msg, unsigned key) override;

private:
    // ---- Element clicks and keys (TestDlg.cpp) ----
    void OnButtonCancel();
    void OnButtonCommit();
    void OnButtonNext();
    void OnButtonOk();
    void OnButtonTestSound();
    void OnButtonTestChinese();
    void OnButtonPlay();
    void OnSecondStudy();
    void OnButtonGotoWordPage();
    void OnButtonHomeSite();
    void OnEnterButton();
    void ButtonPlay();
    void OnTimer(unsigned id);

    // ---- The run (TestDlg_Run.cpp) ----
    int Prepare(TestWords words, TestKind kind, const char* func, const char* text);
    void AnnounceListCount();
    void StartRun();
    void ShowWord();
    void Commit();
    void Next();
    void EndOfTest();
    void StoreUnitResult();
    // The current textbook's code and the unit's word count, from one
    // snapshot taken the first time they are needed in a test.
    void LoadTextbookFacts();
    // The source's word at the word index, or in a unit test the next one the
    // textbook file holds (the index moves past the missing ones); null at the end.
    const tagWord* PresentWordFromIndex();
    void PlayCurrentWord();

    // ---- The result page (TestDlg_Result.cpp) ----
    void FillResultPage();

    // ---- Shared steps (TestDlg.cpp) ----
    // Runs an answering step (commit, next, Enter, showing the word again)
    // unless one is under way: judging an answer waits for the page in a
    // nested loop, where the pupil's next key is handled, and a second Enter
    // there would skip a word. The calls that only show something are posted.
    template <typename F>
    void OneAnswerAtATime(F&& step) {
        if (answering_) return;
        answering_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{answering_};
        step();
    }
    // Ends the modal run with result and remembers it.
    void Finish(std::int64_t result);
    void PostToMain(unsigned msg);
    void SendToMain(unsigned msg, platform::Param wParam, platform::Param lParam);
    void SendToBook(unsigned msg);
    // Stores the session's instant words in the unfamiliar-word book and
    // empties the list of those stored, so none is stored twice.
    void StoreInstantWords();
    bool IsUnitTest() const { return words_.Source() == TestSource::Unit; }
    std::string UnitCode() const;
    int ElapsedSeconds() const;

    TestWords words_;
    TestKind kind_ = TestKind::Dictation;
    const tagWord* current_ = nullptr;
    TestTally tally_;
    int wordIndex_ = 0;
    int mark_ = 0;
    std::time_t startTime_;
    int position_ = 1;
    int listCount_ = 0;
    int total_ = 0;
    int phase_ = kTesting;
    int answerState_ = kAnswering;
    CPlayer player_;
    platform::HWND bookWnd_ = 0;
    platform::HWND mainWnd_ = 0;
    std::string todayText_;
    bool textbookLoaded_ = false;
    std::string bookCode_;
    int unitWordCount_ = 0;
    bool textbookHasWords_ = false;
    std::optional<std::int64_t> endResult_;
    bool answering_ = false;
    bool resultShown_ = false;  // the result page has been filled
};

// The textbook page's unit test ("THIRDTESTSOUND", "THIRDREMEMBER"): the test
// window over the page, on the page's snapshot with its unit chosen, the page
// as its book window. Returns the window's end result once it has closed.
std::int64_t RunUnitTestWindow(TestKind kind, CStudyWords& unit, platform::HWND bookPage);
