#pragma once
// CBookDlg: the textbook page, the main window's first tab page. It shows
// the current textbook's units ("BookPage.htm"), or a welcome page for a
// user without a textbook ("newuser_main.htm"), and leads the pupil along
// each unit's learning path: first study, second study, unit test, passed.
// From it the pupil opens the study window, the unit tests and the word
// lists with their pronunciations, sets a unit plan, and reaches the
// textbook choice and the registration.
//
// The page computes a unit's step afresh each time from the study state in
// userbook.db (a fresh snapshot of the current textbook) and the
// unfamiliar-word book; nothing of it is stored. The main window owns the
// page, creates it as its child, names itself with SetMainWnd and says which
// textbook to show with WM_SET_CURRENT_BOOK. Messages for the main window go
// only to the window so given, never elsewhere. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "data/audio/Player.h"
#include "data/userbook/UserBook.h"
#include "data/wordbook/WordBookTable.h"
#include "platform/Window.h"
#include "ui/DHtmlDialog.h"

class CUnfamiliarWords;

class CBookDlg : public CDHtmlDialog {
public:
    static constexpr const char* kTitle = "BookDialog";
    static constexpr const char* kBookPage = "BookPage.htm";
    static constexpr const char* kNewUserPage = "newuser_main.htm";

    // The two unit tests: written from the Chinese meanings ("THIRDREMEMBER")
    // and dictation from the pronunciations ("THIRDTESTSOUND").
    enum class UnitTestKind { Written, Dictation };
    // The first study of the current unit, or its review once every word of
    // it is studied ("FIRSTSTUDY").
    enum class UnitStudyKind { First, Review };
    // The windows this page opens, each through a runner that runs it
    // modally and returns when it closes; the page starts with the
    // program's windows, and its owner may hand in others (tests do). The
    // study window stands over this page and tells it and the main window
    // what it did: the first study or review gets a fresh snapshot with the
    // current unit chosen, the second study a copy of the unit's
    // second-study words (CStudyDlg). The test window gets a fresh snapshot
    // with the current unit chosen and this page as its book window
    // (CTestDlg); the textbook choice the page rectangle and the main window
    // as owner (pages::RunBookChoice). The registration frame is the
    // program's: it opens over this page, told of the main window, through
    // the runner the program hands in; without one the register links do
    // nothing.
    using FirstStudyRunner =
        std::function<void(UnitStudyKind kind, CUserBook& book, platform::HWND bookWindow, platform::HWND mainWindow)>;
    using SecondStudyRunner =
        std::function<void(CUnfamiliarWords& words, platform::HWND bookWindow, platform::HWND mainWindow)>;
    using UnitTestRunner = std::function<void(UnitTestKind kind, CUserBook& book, platform::HWND bookWindow)>;
    using BookChoiceRunner = std::function<void(const platform::Rect& pageRect, platform::HWND owner)>;
    using RegistrationRunner = std::function<void(platform::HWND page, platform::HWND notify)>;

    explicit CBookDlg(platform::HWND parent = 0);
    ~CBookDlg() override;

    // ---- Called by the main window ----
    void SetMainWnd(platform::HWND mainWindow) { m_hMainWnd = mainWindow; }
    platform::HWND GetMainWnd() const { return m_hMainWnd; }
    // The main window's rectangle, which the textbook choice covers.
    void SetPageRect(int x, int y, int cx, int cy);
    // Runs the textbook choice; returns when it closes.
    void LoadSelectBookDlg();

    void SetFirstStudyRunner(FirstStudyRunner runner) { m_runFirstStudy = std::move(runner); }
    void SetSecondStudyRunner(SecondStudyRunner runner) { m_runSecondStudy = std::move(runner); }
    void SetUnitTestRunner(UnitTestRunner runner) { m_runUnitTest = std::move(runner); }
    void SetBookChoiceRunner(BookChoiceRunner runner) { m_runBookChoice = std::move(runner); }
    void SetRegistrationRunner(RegistrationRunner runner) { m_runRegistration = std::move(runner); }

    // ---- What the page shows ----
    const std::string& CurrentBookCode() const { return m_bookCode; }
    const std::string& CurrentUnitCode() const { return m_unitCode; }
    int UnitMark() const { return m_unitMark; }
    bool IsNewUserPageShown() const { return m_newUser != 0; }
    // The current unit's second-study words as last shown; the records are
    // shared with the lists made from them.
    const WordRecordList& SecondStudyWords() const { return m_secondWords; }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

protected:
    bool OnInitDialog() override;
    void OnDocumentComplete(const std::string& url) override;
    bool PreTranslateMessage(unsigned msg, unsigned key) override;

private:
    // ---- Textbook and pages (BookDlg.cpp) ----
    void OnSetCurrentBook(const std::string& code);
    void NavigatePage(const std::string& page);
    void OnButtonOK();
    void OnButtonCancel();
    void OnChangeBook();
    // Sends or posts to the main window; nothing when none was given.
    void SendToMain(unsigned msg, platform::Param wParam = {}, platform::Param lParam = {});
    void PostToMain(unsigned msg);
    static bool IsGuest();

    // ---- The fill and the unit counters (BookDlg_Fill.cpp) ----
    // False when the fill ended early and no redraw is due.
    bool FillPage();
    void UpdateUnitInfo();
    void ShowUnitCounters(const CUserUnit& unit);
    void ShowUnitStep(const CUserUnit& unit);  // after ShowUnitCounters of the same unit
    void ClickUnitTabBtn(std::string unitCode);
    void OnSelectUnitTab();
    // The unit's plan days are asked once for both.
    void ShowPlanTip(int days);
    void ShowPlanState(int days);
    int UnitPlanDays();

    // ---- Study and test windows, registration (BookDlg_Open.cpp) ----
    void OnFirstStudy();
    void OnSecondStudy();
    void OnTestChinese();
    void OnTestSound();
    void RunUnitTest(UnitTestKind kind);
    void OnRegister();
    // A fresh snapshot of the current textbook with the page's unit chosen.
    std::unique_ptr<CUserBook> SnapshotOfCurrentUnit() const;

    // ---- Unit plan (BookDlg_Plan.cpp) ----
    void OnPlanButton();
    void ClickSetPlan(short days);

    // ---- Word lists and pronunciations (BookDlg_WordLists.cpp) ----
    void OnFirstWordsList();
    void OnSecondWordsList();
    void ShowSecondWordsList();
    void OnCloseList();
    void ClickSpeaker(short index);
    void ClickUnSpeaker(short index);
    void ClickDelete(std::string wordCode);

    std::string m_unitCode;
    std::string m_bookCode;
    int m_x = 0;
    int m_y = 0;
    int m_cx = 0;
    int m_cy = 0;
    int m_newUser = 0;
    platform::HWND m_hMainWnd = 0;
    // 1: the next completed "BookPage.htm" is filled; 2: it was.
    int m_fillState = 1;
    WordRecordList m_secondWords;
    // The unit whose word list was shown last, and the snapshot it lives in.
    std::unique_ptr<CUserBook> m_listBook;
    std::shared_ptr<CUserUnit> m_listUnit;
    // A word list is open over the page: Esc closes it there.
    bool m_listOpen = false;
    CPlayer m_player;
    int m_unitMark = 0;

    FirstStudyRunner m_runFirstStudy;
    SecondStudyRunner m_runSecondStudy;
    UnitTestRunner m_runUnitTest;
    BookChoiceRunner m_runBookChoice;
    RegistrationRunner m_runRegistration;
};
