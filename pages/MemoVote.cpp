/*
 * Splits a vote button's argument into memo and kind, and accepts the vote only when the kind fits
 * the method called.
 */
#include "pages/MemoVote.h"

namespace pages {

VoteArgument SplitVoteArgument(const std::string& argument) {
    // Searching from the end keeps underscores in the id: "a_7_good" gives "a_7" and "good".
    const std::size_t last = argument.rfind('_');
    if (last == std::string::npos) return {"", argument};
    return {argument.substr(0, last), argument.substr(last + 1)};
}

std::optional<std::string> VotedMemo(const std::string& argument, MemoVote vote) {
    VoteArgument parts = SplitVoteArgument(argument);
    if (parts.kind != (vote == MemoVote::Good ? "good" : "bad")) return std::nullopt;
    return std::move(parts.memoId);
}

std::string VoteCountTarget(const std::string& argument) {
    return argument + "_count";
}

}  // namespace pages
