/*
 * Duplicates a word record and moves a word along its review intervals. The two ladders share the
 * State field but count in different units, so each record must stay with one of them: from 30,
 * the day ladder goes to 90 and the seconds ladder to 120.
 */
#include "data/common/Records.h"

#include "platform/Clock.h"

// Copying is deleted, so the fields are copied by hand; a new field of tagWord must be added here
// too.
std::unique_ptr<tagWord> tagWord::Clone() const {
    auto copy = std::make_unique<tagWord>();
    copy->code = code;
    copy->spell = spell;
    copy->pronunciation = pronunciation;
    copy->phoneme = phoneme;
    copy->chinese = chinese;
    copy->profile = profile;
    copy->soundlen = soundlen;
    copy->soundurl = soundurl;
    copy->phonetic = phonetic;
    copy->sound = sound.Copy();
    return copy;
}

tagMemoryUnfamiliarWordInfo& tagMemoryUnfamiliarWordInfo::NextReviewInterval() {
    switch (State) {
    case 1: State = 2; break;
    case 2: State = 4; break;
    case 4: State = 7; break;
    case 7: State = 15; break;
    case 15: State = 30; break;
    case 30: State = 90; break;
    case 90: State = 180; break;
    // State stays at 180; the change of Flag alone marks the end.
    case 180: Flag = 2; break;
    default: break;
    }
    return *this;
}

int tagMemoryUnfamiliarWordInfo::NextMemoryInterval() {
    switch (State) {
    case 10: State = 30; break;
    case 30: State = 120; break;
    case 120: State = 300; break;
    case 300: State = 600; break;
    case 600: State = 1800; break;
    case 1800: State = 0; break;
    default: break;
    }
    return 0;
}

std::time_t tagMemoryUnfamiliarWordInfo::UpdateStudyTime() {
    AddDate = platform::CurrentClock().Now();
    return AddDate;
}
