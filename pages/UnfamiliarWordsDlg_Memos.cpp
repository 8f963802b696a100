// CUnfamiliarWordsDlg: a word's memos and the votes on them.

#include "data/common/ErrorReport.h"
#include "data/session/User.h"
#include "pages/PageCall.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "pages/WordMemo.h"

namespace {

constexpr const char* kWordBookFailed = "生词出错";

}  // namespace

void CUnfamiliarWordsDlg::MemorizeWord(std::string code) {
    Guarded("void CUnfamiliarWordsDlg::MemorizeWord", kWordBookFailed, [&] {
        const bool offline = CUser::GetInstance()->Info().IsOffline();
        pages::PlayCalls(*this, pages::MemoPanelCalls(code, memoBook_->MemosOf(code), offline));
    });
}

void CUnfamiliarWordsDlg::Satisfy(std::string argument) {
    Guarded("void CUnfamiliarWordsDlg::SosWord", kWordBookFailed, [&] { Vote(argument, pages::MemoVote::Good); });
}

void CUnfamiliarWordsDlg::UnSatisfy(std::string argument) {
    Guarded("void CUnfamiliarWordsDlg::UnSatisfy", kWordBookFailed, [&] { Vote(argument, pages::MemoVote::Bad); });
}

// The page counts the vote at once; the site's reply says nothing the page
// uses, so the vote counts on the page whatever it answers.
void CUnfamiliarWordsDlg::Vote(const std::string& argument, pages::MemoVote vote) {
    const std::optional<std::string> memoId = pages::VotedMemo(argument, vote);
    if (!memoId) return;
    CallScript("setCountValue", argument);
    (void)http_.Get(pages::MemoVoteUrl(*memoId, vote == pages::MemoVote::Good));
    CallScript("setvalue", argument, pages::VoteCountTarget(argument), "1");
}
