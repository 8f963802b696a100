#pragma once
// Memos: memory tricks that users of the maker's site wrote for a word, as
// the site sends them, and what the unfamiliar-word page shows of them.
//
// The memo list of a word comes from a GET of the maker site's
//   /assignment/show_word_memo/?word=<code>
// as XML: every top-level <words> element holds <word> elements, one memo
// each, with the attributes userid, nick, phoneurl (the author's picture
// under the media folder), bad, good (vote counts as text), method (the
// trick itself) and id. Every value is taken as text and shown as text.

#include <string>
#include <vector>

#include "pages/PageCall.h"

struct tagWordMemo {
    std::string userid;
    std::string nick;
    std::string phoneurl;
    std::string bad;
    std::string good;
    std::string id;
    std::string method;

    bool operator==(const tagWordMemo&) const = default;
};

namespace pages {

inline constexpr const char* kMemoListPath = "/assignment/show_word_memo/";
inline constexpr const char* kMemoVotePath = "/assignment/update_word_memo/";

// The memos of a reply in reply order; none for an empty reply or one that
// is no XML. Attributes a memo lacks stay empty; others are ignored.
std::vector<tagWordMemo> ParseWordMemos(const std::string& reply);

// The memo-list address of a word on the maker site (values percent-encoded).
std::string MemoListUrl(const std::string& code);
// The vote address: "?id=<memo>&good=1" or "?id=<memo>&bad=1".
std::string MemoVoteUrl(const std::string& memoId, bool good);

// A memo without author and without text says nothing and is not shown.
bool IsShownMemo(const tagWordMemo& memo);

// memorizeword(code): InitUnfamiliarWords(""), one loadinfo(nick, picture
// address, memo, good, bad, "<id>_good", "<id>_bad") per shown memo, then
// loadcaption with the caption of the word. After an offline login the
// first call is InitUnfamiliarWords("offline"): a word without memos then
// says that memos cannot be loaded offline, not that it has none.
PageCalls MemoPanelCalls(const std::string& code, const std::vector<tagWordMemo>& memos, bool offline = false);

// "巧计单词:<font color='0066cc'>code</font>": the page shows the code as text
// in the brand colour.
std::string MemoCaption(const std::string& code);

}  // namespace pages
