#include "pages/TestTally.h"

#include <algorithm>
#include <utility>

#include "pages/LearningPath.h"

int TestMark(int asked, int wrong) {
    if (asked <= 0) return 0;
    const int right = asked - std::clamp(wrong, 0, asked);
    // Integer arithmetic: a float quotient would turn 9 of 10 into 89.
    return right * 100 / asked;
}

void TestTally::Asked(int index) {
    asked_.insert(index);
}

void TestTally::Wrong(int index, const tagWord& word, std::string typed) {
    asked_.insert(index);  // a word is never wrong without having been asked
    const auto found = wrongByIndex_.find(index);
    if (found != wrongByIndex_.end()) {
        wrongAnswers_[found->second].typed = std::move(typed);
        return;
    }
    wrongByIndex_.emplace(index, wrongAnswers_.size());
    wrongAnswers_.push_back({word.code, word.spell, pages::MeaningWithoutBreaks(word.chinese), std::move(typed)});
}
