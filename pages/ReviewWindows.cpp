#include "pages/ReviewWindows.h"

#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "pages/StudyDlg.h"
#include "pages/TestDlg.h"

namespace pages {

namespace {

// The study window over the page: it stands on the page, tells the page
// when today's words are done and the main window each word's result.
template <typename Words, typename Prepare>
void RunStudy(Words& words, platform::HWND page, platform::HWND mainWindow, Prepare prepare) {
    CStudyDlg study(page);
    (study.*prepare)(&words);
    study.SetParentWnd(page);
    study.SetNotifyWnd(mainWindow);
    study.DoModal();
}

// The test window over the page, written from the meanings or by dictation.
template <typename Words>
void RunTest(Words& words, ReviewTest test, platform::HWND page, int (CTestDlg::*writing)(Words*),
             int (CTestDlg::*dictation)(Words*)) {
    CTestDlg window(page);
    (window.*(test == ReviewTest::Writing ? writing : dictation))(&words);
    window.DoModal();
}

}  // namespace

ReviewWindows ProgramReviewWindows() {
    ReviewWindows windows;
    windows.studyTodayWords = [](CTodayWords& words, platform::HWND page, platform::HWND mainWindow) {
        RunStudy(words, page, mainWindow, &CStudyDlg::studyTodayWords);
    };
    windows.studyUnfamiliarWords = [](CUnfamiliarWords& words, platform::HWND page, platform::HWND mainWindow) {
        RunStudy(words, page, mainWindow, &CStudyDlg::studyUnfamiliarWords);
    };
    windows.testTodayWords = [](CTodayWords& words, ReviewTest test, platform::HWND page) {
        RunTest(words, test, page, &CTestDlg::testChineseTodayWords, &CTestDlg::testSoundTodayWords);
    };
    windows.testUnfamiliarWords = [](CUnfamiliarWords& words, ReviewTest test, platform::HWND page) {
        RunTest(words, test, page, &CTestDlg::testChineseUnfamiliarWords, &CTestDlg::testSoundUnfamiliarWords);
    };
    return windows;
}

}  // namespace pages
