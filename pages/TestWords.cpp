/*
 * Hands a test its words by index from the source it was built on, and counts the words of a list
 * source.
 */
#include "pages/TestWords.h"

#include <algorithm>

const tagWord* TestWords::At(int index) {
    // Frees a word taken earlier from a list even when this call returns null, so its pointer must
    // not be used again.
    held_.reset();
    switch (source_) {
    case TestSource::Unit: return unit_ ? unit_->GetNextWord(index) : nullptr;
    case TestSource::TodayWords:
        if (today_) held_ = today_->GetNextWord(index);
        return held_.get();
    case TestSource::UnfamiliarWords:
        if (unfamiliar_) held_ = unfamiliar_->GetNextWord(index);
        return held_.get();
    }
    return nullptr;
}

int TestWords::ListCount() const {
    if (today_) return today_->GetCount();
    if (unfamiliar_) {
        const WordRecordList& words = unfamiliar_->Words();
        return static_cast<int>(std::count_if(words.begin(), words.end(),
                                              [](const WordRecordPtr& word) { return word && word->Flag == 0; }));
    }
    return 0;
}
