#pragma once
// Votes on memos. The page passes a vote button's argument, "<memo id>_good"
// or "<memo id>_bad": satisfy votes good, unsatisfy votes bad. The argument
// is split at its last "_" (memo ids may hold "_" themselves); a call whose
// kind does not match its method does nothing.

#include <optional>
#include <string>

namespace pages {

struct VoteArgument {
    std::string memoId;  // before the last "_"; empty without one
    std::string kind;    // after the last "_"; the whole argument without one

    bool operator==(const VoteArgument&) const = default;
};

VoteArgument SplitVoteArgument(const std::string& argument);

enum class MemoVote { Good, Bad };

// The memo the call votes on, or nullopt when it does nothing (the kind is
// not exactly "good" for a good vote, "bad" for a bad one).
std::optional<std::string> VotedMemo(const std::string& argument, MemoVote vote);

// The second argument of setvalue after a vote: the vote argument with
// "_count" after it (the page's counter of that vote).
std::string VoteCountTarget(const std::string& argument);

}  // namespace pages
