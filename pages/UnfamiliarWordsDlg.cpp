// CUnfamiliarWordsDlg: set-up, the list, its fill, the study and tests over
// the book, and the way back to the textbook page.

#include "pages/UnfamiliarWordsDlg.h"

#include <filesystem>
#include <system_error>

#include "data/app/BrowserLaunch.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "pages/PageCall.h"
#include "pages/ReviewWindows.h"
#include "pages/UnfamiliarWordsFill.h"
#include "pages/WindowMessages.h"
#include "platform/UiLoop.h"

namespace {

constexpr const char* kWordBookFailed = "生词出错";

}  // namespace

CUnfamiliarWordsDlg::CUnfamiliarWordsDlg() {
    AddClickHandler("ButtonOK", [] {});
    AddClickHandler("ButtonCancel", [] {});
    AddExternalMethod("ClickStudy", &CUnfamiliarWordsDlg::ClickStudy);
    AddExternalMethod("ClickTest", &CUnfamiliarWordsDlg::ClickTest);
    AddExternalMethod("ClickListenWrite", &CUnfamiliarWordsDlg::ClickListenWrite);
    AddExternalMethod("ClickBack", &CUnfamiliarWordsDlg::ClickBack);
    AddExternalMethod("StudyNewWord", &CUnfamiliarWordsDlg::StudyNewWord);
    AddExternalMethod("OpenUrl", &CUnfamiliarWordsDlg::OpenUrl);
    AddExternalMethod("memorizeword", &CUnfamiliarWordsDlg::MemorizeWord);
    AddExternalMethod("sosword", &CUnfamiliarWordsDlg::SosWord);
    AddExternalMethod("satisfy", &CUnfamiliarWordsDlg::Satisfy);
    AddExternalMethod("unsatisfy", &CUnfamiliarWordsDlg::UnSatisfy);
    AddExternalMethod("deleteword", &CUnfamiliarWordsDlg::DeleteWord);
}

CUnfamiliarWordsDlg::~CUnfamiliarWordsDlg() {
    // Here, while OnDestroy still reaches this class: the worker must stop
    // before the members it was given go.
    StopMemoWorker();
    DestroyWindow();
}

bool CUnfamiliarWordsDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    std::error_code ignored;
    std::filesystem::create_directories(CUser::ProgramFolder() + "User", ignored);
    LoadWords();
    memoWorker_ = std::make_unique<MemoWorker>(memoBook_, Handle(), kMemoPassDone);
    memoWorker_->Start(memoOptions_);
    return true;
}

void CUnfamiliarWordsDlg::OnDestroy() {
    StopMemoWorker();
    CDHtmlDialog::OnDestroy();
}

void CUnfamiliarWordsDlg::StopMemoWorker() {
    if (memoWorker_) memoWorker_->Stop();
}

void CUnfamiliarWordsDlg::LoadWords() {
    CUnfamiliarWords& book = CUser::GetInstance()->Unfamiliar();
    m_words = book.GetUnfamiliarWordsInfo();
    m_count = static_cast<int>(m_words.size());
    std::vector<std::string> codes;
    codes.reserve(m_words.size());
    for (const WordRecordPtr& word : m_words) codes.push_back(word->Code);
    memoBook_->SetCodes(std::move(codes));
}

void CUnfamiliarWordsDlg::RefreshDlg() {
    Guarded("void CUnfamiliarWordsDlg::RefreshDlg", kWordBookFailed, [&] {
        LoadWords();
        NavigateLocal(kPage);
    });
}

void CUnfamiliarWordsDlg::OnDocumentComplete(const std::string&) {
    Guarded("void CUnfamiliarWordsDlg::OnDocumentComplete", kWordBookFailed, [&] { Fill(); });
}

void CUnfamiliarWordsDlg::Fill() {
    if (!GetPage() || !GetPage()->IsDocumentReady()) return;
    memoWordsShown_ = memoBook_->WordCount();
    const WordMemoBook& memos = *memoBook_;
    pages::PlayCalls(*this,
                     pages::UnfamiliarWordsFill(m_words, [&](const std::string& code) { return memos.Has(code); }));
}

platform::LRESULT CUnfamiliarWordsDlg::OnMessage(unsigned msg, const platform::Param& wParam,
                                                 const platform::Param& lParam) {
    if (msg == kMemoPassDone) {
        OnMemoPassDone();
        return 0;
    }
    return CDHtmlDialog::OnMessage(msg, wParam, lParam);
}

// New memos show as new memo flags in the list. The list is filled again in
// place: loading the page anew would close the memos the pupil is reading
// and lose the list's scroll position. A pass that brought nothing new
// changes nothing on the page.
void CUnfamiliarWordsDlg::OnMemoPassDone() {
    Guarded("void CUnfamiliarWordsDlg::OnDocumentComplete", kWordBookFailed, [&] {
        if (memoBook_->WordCount() == memoWordsShown_) return;
        Fill();
    });
}

namespace {

// A word book over a copy of the page's list (the same records), kept while
// the window runs over it.
template <typename Run>
void RunOverBook(const WordRecordList& words, Run&& run) {
    CUnfamiliarWords book;
    book.SetWords(words);
    run(book);
}

}  // namespace

void CUnfamiliarWordsDlg::ClickStudy() {
    Guarded("void CUnfamiliarWordsDlg::ClickStudy", "我的生词学习按钮出错", [&] {
        RunOverBook(m_words, [&](CUnfamiliarWords& book) {
            if (const auto& study = m_windows.studyUnfamiliarWords) {
                study(book, Handle(), GetParent());
            }
        });
    });
}

void CUnfamiliarWordsDlg::ClickTest() {
    Guarded("void CUnfamiliarWordsDlg::ClickTest", kWordBookFailed, [&] {
        RunOverBook(m_words, [&](CUnfamiliarWords& book) {
            if (const auto& test = m_windows.testUnfamiliarWords) {
                test(book, pages::ReviewTest::Writing, Handle());
            }
        });
    });
}

void CUnfamiliarWordsDlg::ClickListenWrite() {
    Guarded("void CUnfamiliarWordsDlg::ClickListenWrite", kWordBookFailed, [&] {
        RunOverBook(m_words, [&](CUnfamiliarWords& book) {
            if (const auto& test = m_windows.testUnfamiliarWords) {
                test(book, pages::ReviewTest::Dictation, Handle());
            }
        });
    });
}

void CUnfamiliarWordsDlg::ClickBack() {
    platform::SendMessage(GetParent(), WM_SHOWBOOKPAGE);
}

void CUnfamiliarWordsDlg::StudyNewWord() {
    platform::SendMessage(GetParent(), WM_GOTOBOOKPAGE);
}

void CUnfamiliarWordsDlg::OpenUrl() {
    CBrowserPath().Open(Settings::MakerSiteUrl() + "/");
}

void CUnfamiliarWordsDlg::SosWord(std::string) {}
