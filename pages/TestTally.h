#pragma once
// What a test has counted: the words asked and the words answered wrong,
// each word once however often it is shown again or committed, the typed
// answer of each wrong word, and the mark they give.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/common/Records.h"

// A word the pupil got wrong, as the result page lists it.
struct WrongAnswer {
    std::string code;
    std::string spell;
    std::string meaning;  // the word's meaning with its "<br>"s removed
    std::string typed;    // what the pupil typed the last time it was committed
};

// The percent of the asked words answered right, rounded down: 9 of 10 is
// 90. Never below 0 nor above 100; 0 when nothing was asked.
int TestMark(int asked, int wrong);

class TestTally {
public:
    // The word at index (its place in the test's list) was shown.
    void Asked(int index);
    // A wrong commit on the word at index. It counts as one wrong word
    // however often it is committed; its latest typed answer is kept.
    void Wrong(int index, const tagWord& word, std::string typed);

    int AskedCount() const { return static_cast<int>(asked_.size()); }
    int WrongCount() const { return static_cast<int>(wrongAnswers_.size()); }
    bool IsWrong(int index) const { return wrongByIndex_.count(index) != 0; }
    int Mark() const { return TestMark(AskedCount(), WrongCount()); }
    // In the order in which the words were first answered wrong.
    const std::vector<WrongAnswer>& WrongAnswers() const { return wrongAnswers_; }

private:
    std::set<int> asked_;
    std::vector<WrongAnswer> wrongAnswers_;
    std::map<int, std::size_t> wrongByIndex_;  // index -> entry of wrongAnswers_
};
