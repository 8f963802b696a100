#pragma once
// CUnfamiliarWordsDlg: the unfamiliar-word page, a tab page of the main
// window on "MyUnfamiliarWords.html". It lists the words of the pupil's
// unfamiliar-word book that are still under review, how often each was
// studied and how hard other users found it, shows the memos (memory
// tricks) that users of the maker's site wrote for a word, lets the pupil
// vote a memo good or bad and delete a word, and starts a study pass or
// one of the two tests over the book.
//
// A memo worker of the page (MemoWorker) fetches the memos of every listed
// word, at once and then every five minutes. When a pass brought new memos
// the list is filled again in place, without loading the page anew, so the
// memos the pupil is reading and the list's scroll position stay. Deleting a
// word marks it deleted at once; a registered user who signed in online
// also asks the service, and the row goes when the service confirms.
//
// The main window creates the page as its child, navigates it, shows it
// with its tab and refreshes it (RefreshDlg) when the tab is shown. The
// page's OK and Cancel elements do not end it. The memo worker is stopped
// and joined before the page goes. UI thread only, but for the worker.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/wordbook/WordBookTable.h"
#include "pages/MemoVote.h"
#include "pages/MemoWorker.h"
#include "pages/ReviewWindows.h"
#include "pages/WordMemoBook.h"
#include "ui/DHtmlDialog.h"

class CUnfamiliarWordsDlg : public CDHtmlDialog {
public:
    static constexpr const char* kPage = "MyUnfamiliarWords.html";
    // The memo worker's message to the page: a pass is done; lParam = the
    // number of words whose memos arrived in it. The page's own message.
    static constexpr unsigned kMemoPassDone = platform::WM_USER + 1101;

    CUnfamiliarWordsDlg();
    ~CUnfamiliarWordsDlg() override;

    // Loads the book again and loads the page again, which shows it.
    void RefreshDlg();
    // The study and test windows the page opens; the program's unless handed others.
    void SetReviewWindows(pages::ReviewWindows windows) { m_windows = std::move(windows); }

    // How the memo worker runs (tests: a short wait, memos of their own);
    // set before the page is created.
    void SetMemoWorkerOptions(MemoWorker::Options options) { memoOptions_ = std::move(options); }
    const WordMemoBook& Memos() const { return *memoBook_; }
    const WordRecordList& Words() const { return m_words; }
    int WordCount() const { return m_count; }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    // ---- External methods of the page (window.external) ----
    void ClickStudy();
    void ClickTest();
    void ClickListenWrite();
    void ClickBack();
    void StudyNewWord();
    void OpenUrl();
    void MemorizeWord(std::string code);
    void SosWord(std::string text);
    void Satisfy(std::string argument);
    void UnSatisfy(std::string argument);
    void DeleteWord(std::string code);

protected:
    bool OnInitDialog() override;
    void OnDocumentComplete(const std::string& url) override;
    void OnDestroy() override;
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

private:
    // The session's book, loaded anew, as the page's list; the worker's codes follow.
    void LoadWords();
    void Fill();
    void OnMemoPassDone();
    void Vote(const std::string& argument, pages::MemoVote vote);
    // Deletes the word's row once the service has confirmed its deletion.
    void DeleteConfirmedRow(const std::string& code);
    void StopMemoWorker();

    int m_count = 0;
    WordRecordList m_words;
    std::shared_ptr<WordMemoBook> memoBook_ = std::make_shared<WordMemoBook>();
    std::unique_ptr<MemoWorker> memoWorker_;
    MemoWorker::Options memoOptions_;
    // Words with memos when the page was last filled.
    std::size_t memoWordsShown_ = 0;
    CDBAccess m_db;
    CHttpRequest http_;
    pages::ReviewWindows m_windows = pages::ProgramReviewWindows();
};
