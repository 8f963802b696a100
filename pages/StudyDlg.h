#pragma once
// CStudyDlg: the window in which the pupil learns words one at a time
// ("Study.htm"). For each word the page shows the meaning, the spelling and
// the phonetic transcription and offers an answer box, "PLAY", "REMEMBER"
// and "UNREMEMBER"; the window decides which word comes next, records the
// answers in the learning data and tells the main window, the plan view and
// the opening page what changed.
//
// How an opener uses it, always modally:
//
//     CStudyDlg study(ownerWindow);        // the start time is taken now
//     study.Study(&snapshot);              // or review / studyTodayWords /
//                                          // studyUnfamiliarWords / studySecondWords
//     study.SetParentWnd(openingPage);     // optional: WM_UPDATE_UNIT_INFO, WM_REFRESH_TODAY_WORDS
//     study.SetNotifyWnd(mainWindow);      // optional: WM_WORD_RESULT
//     study.DoModal();
//
// The owner is the window the study window is placed on (75 pixels right of
// and 10 below its top-left corner) and that stays disabled meanwhile. The
// word source belongs to the opener, who keeps it alive until DoModal
// returns; the window only calls it. The words the today list, the word
// list and the instant-word store hand out belong to the window.
//
// Modes and their sources:
//   FirstStudy (Study)          the unit's next unstudied word of a textbook snapshot
//   Review (review)             the unit's words in order, from the snapshot
//   TodayWords (studyTodayWords)        a copy of today's review list
//   UnfamiliarWords (studyUnfamiliarWords)  a copy of the unfamiliar-word book
//   SecondStudy (studySecondWords)      the unit's second-study words
// In the first study and the review, a word the pupil does not remember
// becomes an instant word of the session that comes back after 10, 30, 120,
// 300, 600 and 1800 seconds; the session's instant words are stored in the
// unfamiliar-word book when the session ends. UI thread only.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "data/audio/Player.h"
#include "data/common/Records.h"
#include "data/userbook/StudyWords.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Window.h"
#include "ui/DHtmlDialog.h"

class CUserBook;

enum class StudyMode {
    FirstStudy = 0,
    Review = 1,
    TodayWords = 2,
    UnfamiliarWords = 3,
    SecondStudy = 4,
};

class CStudyDlg : public CDHtmlDialog {
public:
    static constexpr const char* kTitle = "StudyDlg";
    static constexpr const char* kPage = "Study.htm";
    static constexpr int kWidth = 477;
    static constexpr int kHeight = 365;
    static constexpr int kOffsetX = 75;
    static constexpr int kOffsetY = 10;
    // Timer 1 asks the page to check the answer box; timer 2, started by
    // "PLAY", hides the word again.
    static constexpr unsigned kCommitTimer = 1;
    static constexpr unsigned kHideWordTimer = 2;
    static constexpr unsigned kCommitTimerMs = 100;
    static constexpr unsigned kHideWordTimerMs = 2000;
    // A second study with no word to show; the textbook page says it without
    // opening the window.
    static constexpr const char* kNoSecondStudyWords = "没有需要熟记的生词，请学习其它内容。";

    explicit CStudyDlg(platform::HWND owner = 0);
    ~CStudyDlg() override;

    // ---- Preparation, before DoModal ----
    int Study(CStudyWords* cu);
    int review(CStudyWords* cu);
    int studyTodayWords(CTodayWords* tw);
    // -1, as the unfamiliar-word page expects.
    int studyUnfamiliarWords(CUnfamiliarWords* uw);
    int studySecondWords(CUnfamiliarWords* uw);
    void SetNotifyWnd(platform::HWND window) { m_hNotifyWnd = window; }
    void SetParentWnd(platform::HWND window) { m_hParentWnd = window; }

    // ---- State, for the opener and tests ----
    StudyMode Mode() const { return m_mode; }
    // The word on the page; null before the first and after the last.
    const tagWord* CurrentWord() const { return m_pCurWord; }
    bool IsRepeat() const { return m_repeat != 0; }
    // A step is under way. The calls that show a word are posted without
    // waiting, but a step may still wait in a nested loop (the spelling
    // check waits for the page's verdict, the main window handles the
    // word's result), where the pupil's clicks may arrive; they are dropped
    // rather than answer a word that is not on the page yet.
    bool IsBusy() const { return m_busy; }
    int StudiedCount() const { return m_studiedCount; }
    // The nested second study while it runs (it follows a first study or
    // review whose unit has second-study words); null otherwise.
    CStudyDlg* SecondStudyWindow() const { return m_secondStudy; }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // The window closed from outside (the window manager's close box,
    // Alt+F4): as "CLOSE", so the answers are stored and the main window's
    // parts come back.
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void OnDocumentComplete(const std::string& url) override;
    bool PreTranslateMessage(unsigned msg, unsigned key) override;

private:
    bool IsUnitMode() const { return m_mode == StudyMode::FirstStudy || m_mode == StudyMode::Review; }
    // Whether a click may act: a word is on the page, the session goes on
    // and no other step is under way.
    bool CanAnswer() const { return m_pCurWord && !m_ended && !m_busy; }

    // Marks the window busy for one step.
    class BusyStep {
    public:
        explicit BusyStep(bool& busy) : busy_(busy) { busy_ = true; }
        ~BusyStep() { busy_ = false; }
        BusyStep(const BusyStep&) = delete;
        BusyStep& operator=(const BusyStep&) = delete;

    private:
        bool& busy_;
    };

    // ---- Words (StudyDlg.cpp) ----
    // The word on the page is also the last word shown; an owned word is
    // kept until another one replaces it.
    void SetCurrentWord(const tagWord* word);
    void SetCurrentWord(std::unique_ptr<tagWord> word);
    void ShowCurrentWord();
    void PlayCurrentWord();
    int UserId() const;
    void PostToMain(unsigned msg) const;
    void PostToParent(unsigned msg) const;
    void SendResult(int state) const;

    // ---- Word sources (StudyDlg_Sources.cpp) ----
    // Where the mode's words come from and what the page shows of each: the
    // unit of a textbook (first study, review), today's list, or a word
    // list (unfamiliar words, second study).
    class WordSource {
    public:
        explicit WordSource(CStudyDlg& dlg) : dlg_(dlg) {}
        virtual ~WordSource() = default;
        WordSource(const WordSource&) = delete;
        WordSource& operator=(const WordSource&) = delete;

        // Before the page is ready: what the counters need to know.
        virtual void Prepare() {}
        // Puts the first word on the window (none when there is no word).
        virtual void TakeFirst() = 0;
        // The page's titles and counters, with the first word there.
        virtual void ShowFirst() = 0;
        // Puts the next word on the window; true when it shows already.
        virtual bool TakeNext() = 0;
        // The counters and marks of a next word that is there.
        virtual void ShowNext() {}

    protected:
        CStudyDlg& dlg_;
    };
    class UnitSource;
    class TodaySource;
    class ListSource;
    // The mode's source, made when it is first needed.
    WordSource& Source();

    // ---- The first word (StudyDlg_Fill.cpp) ----
    void FillFirstWord();
    void ShowBookTitle(const CUserBook& book, const std::string& unitCode);

    // ---- The next word (StudyDlg_NextWord.cpp) ----
    void PopNextWord();
    bool PopNextUnitWord();
    // The unit's next word from the source; a word the textbook file lacks
    // is skipped (reported, its place counted), so the rest of the unit
    // still comes and keeps its places.
    const tagWord* NextUnstudiedWord();
    const tagWord* NextIndexedWord();
    void ReportMissingWord() const;
    void MoveUnitPosition();
    static std::string UnitCodeOfSource(CStudyWords* source);

    // ---- Answers, pronunciation, timers (StudyDlg_Answers.cpp) ----
    void OnButtonTest();
    void OnButtonUnRemember();
    void OnButtonCommit();
    void Commit();
    void OnButtonPlay();
    void OnEnterButton();
    void OnTimer(unsigned id);
    void MarkUnitWordStudied();

    // ---- Ends (StudyDlg_End.cpp) ----
    void OnListEnd();
    void EndUnitSession();
    void RunSecondStudy(WordRecordList secondWords);
    void OnButtonClose();
    void OnEmptyList();

    CStudyWords* m_pStudyWords = nullptr;
    CTodayWords* m_pTodayWords = nullptr;
    CUnfamiliarWords* m_pWordList = nullptr;
    std::unique_ptr<WordSource> m_source;
    platform::HWND m_hNotifyWnd = 0;
    platform::HWND m_hParentWnd = 0;
    const tagWord* m_pCurWord = nullptr;
    const tagWord* m_pLastWord = nullptr;
    std::unique_ptr<tagWord> m_ownedWord;
    CPlayer m_player;
    StudyMode m_mode = StudyMode::FirstStudy;
    int m_nextIndex = 0;
    int m_studiedCount = 0;
    std::time_t m_startTime = 0;
    int m_unitPos = 1;
    int m_unitWordCount = 0;
    int m_listWordCount = 0;
    int m_todayWordCount = 0;
    int m_listPos = 1;
    int m_todayPos = 1;
    int m_repeat = 0;
    // First study: the unit's words not yet marked studied, so that a null
    // word from the source tells a word missing from the textbook file
    // from the end of the unit.
    int m_unstudiedLeft = 0;
    // Whether the textbook file could be read: without it no word is
    // missing, the unit simply has none to give.
    bool m_hasContent = false;
    // The first word is taken once per window, however often the document completes.
    bool m_filled = false;
    // Set once the session has ended one way or another; later clicks do nothing.
    bool m_ended = false;
    bool m_busy = false;
    CStudyDlg* m_secondStudy = nullptr;
};

// The textbook page's study windows, as an opener above runs them: over the
// page, telling it and the main window. A unit's first study or its review
// (StudyMode::Review) over a snapshot of it, or the unit's second study
// over a list of its words. Each returns when the window has ended.
std::int64_t RunUnitStudyWindow(StudyMode mode, CStudyWords& unit, platform::HWND page, platform::HWND mainWindow);
std::int64_t RunSecondStudyWindow(CUnfamiliarWords& words, platform::HWND page, platform::HWND mainWindow);
