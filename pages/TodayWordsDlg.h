#pragma once
// CTodayWordsDlg ("TodayWordsDlg"): today's review page, a tab page of the
// main window on "TodayUnfamiliarWords.html". It lists the words of the
// unfamiliar-word book that are due for review now, and from it the pupil
// studies them, tests them in writing or by dictation, goes back to the
// textbook page or on to new words.
//
// The list is the session's (CUser::GenerateTodayWords); the page keeps none
// of its own and builds it anew when it is set up, refreshed or used, so it
// always shows and uses the words due at that moment. A refresh builds it
// once: the fill that follows the refresh's navigation shows that list.
//
// The main window creates the page as its child (the parent, which gets the
// page's messages), navigates it and shows it with its tab; other windows
// find it by its title and send it WM_REFRESH_TODAY_WORDS. The page's OK and
// Cancel elements do not end it: a tab page lives as long as the main
// window. UI thread only.

#include <string>
#include <utility>

#include "pages/ReviewWindows.h"
#include "ui/DHtmlDialog.h"

class CTodayWordsDlg : public CDHtmlDialog {
public:
    static constexpr const char* kTitle = "TodayWordsDlg";
    static constexpr const char* kPage = "TodayUnfamiliarWords.html";

    CTodayWordsDlg();
    ~CTodayWordsDlg() override;

    // Builds today's list and loads the page again, which shows it.
    void Refresh();
    // The study and test windows the page opens; the program's unless handed others.
    void SetReviewWindows(pages::ReviewWindows windows) { m_windows = std::move(windows); }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // A tab page is not ended by OK or Cancel.
    void OnOK() override {}
    void OnCancel() override {}

    // ---- External methods of the page (window.external) ----
    void ClickTaskList();
    void ClickStudy();
    void ClickTest();
    void ClickListenWrite();
    void ClickBack();
    void StudyNewWord();
    void OpenUrl();

protected:
    bool OnInitDialog() override;
    void OnDocumentComplete(const std::string& url) override;
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

private:
    // Builds today's list; the next fill shows it rather than building another.
    void GenerateList();
    void OnRefreshTodayWords();
    // Builds the list and hands a copy of it (the same records) to a window.
    template <typename Run>
    void RunOverTodayWords(Run&& run);

    bool listReady_ = false;
    pages::ReviewWindows m_windows = pages::ProgramReviewWindows();
};
