#pragma once
// The plain records that carry words and per-user study state between the
// textbook file, the user's databases, the service replies and the pages.
// Texts are UTF-8 std::strings; the fixed byte widths of the textbook file
// apply only where that file is read and written (see Book.h).

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/common/SharedBytes.h"

// One word of a textbook. Its MP3 bytes may be a view into the block of the
// file it was read from; it moves but never copies by accident, and Clone()
// is the one way to duplicate it, with a sound buffer of its own.
struct tagWord {
    std::string code;  // unique within a textbook; key of the word map
    std::string spell;
    std::string pronunciation;
    std::string phoneme;
    std::string chinese;        // Chinese meaning; "<br>" marks a line break
    std::string profile;        // a short note on the word
    std::int32_t soundlen = 0;  // number of MP3 bytes
    std::string soundurl;       // path of the MP3 under the file-server base address
    std::string phonetic;       // non-ASCII symbols as HTML character references
    SharedBytes sound;          // the MP3 bytes; empty when there is none

    tagWord() = default;
    tagWord(const tagWord&) = delete;
    tagWord& operator=(const tagWord&) = delete;
    tagWord(tagWord&&) = default;
    tagWord& operator=(tagWord&&) = default;

    std::unique_ptr<tagWord> Clone() const;
};

// One word of the unfamiliar-word book, or one instant word of a study session.
// Field names follow the UnfamiliarWords columns.
struct tagMemoryUnfamiliarWordInfo {
    std::string Code;
    std::string Spell;
    std::string Pronunciation;
    std::string Phoneme;
    std::string phonetic;
    std::string Chinese;
    std::string Profile;
    std::string UnitCode;    // the unit in which the word was met
    std::int32_t State = 0;  // interval: days in the book, seconds for an instant word
    std::int32_t Flag = 0;   // 0 = in the book, 2 = has left it
    std::string soundurl;
    std::int32_t Size = 0;  // number of MP3 bytes
    std::vector<std::uint8_t> Sound;
    std::time_t AddDate = 0;         // start of the current interval
    std::time_t NextReviewDate = 0;  // AddDate plus the interval when last saved
    std::int32_t Study_Count = 0;
    std::int32_t Hard_Count = 0;
    std::int32_t Local_Study_Count = 0;
    std::int32_t nSign = 0;  // 0 = needs second study, 1 = done, 2 = deleted

    // One step of the day ladder 1, 2, 4, 7, 15, 30, 90, 180; at 180 the word
    // leaves the book (Flag 2). Other values, such as 3 for a deleted word,
    // stay as they are.
    tagMemoryUnfamiliarWordInfo& NextReviewInterval();
    // One step of the seconds ladder 10, 30, 120, 300, 600, 1800, then 0
    // (finished). Other values stay. Returns 0.
    int NextMemoryInterval();
    // AddDate := now; returns it.
    std::time_t UpdateStudyTime();
};

// One textbook's per-user state: the BookInfo row of userbook.db.
struct tagUserBookInfo {
    std::string code;
    std::int32_t nState = 0;           // 2 once every unit reached state 2
    std::time_t last_study_date = -1;  // -1 = never
    std::int32_t iscurrent = 0;        // 1 for the current textbook
    std::string startdate;             // plan start "%Y-%m-%d", empty = no plan
    std::string enddate;
};

// One word of a unit: the WordInfo row of userbook.db.
struct tagUnitWord {
    std::string code;
    std::int32_t nState = 0;       // below 1 = not yet studied, 1 = studied
    std::string study_date;        // plan day "%Y-%m-%d", empty when not planned
    std::int32_t task_status = 0;  // 0 = planned word open, 1 = done
};

// One unit's per-user state: the UnitInfo row with the unit's WordInfo rows.
class CUserUnit {
public:
    std::string code;
    std::string bookcode;
    std::int32_t nhasstudycount = 0;   // words handed out for first study so far
    std::int32_t nState = 0;           // 0 not begun, 1 begun, 2 every word handed out
    std::int32_t nScore = 0;           // mark of the latest unit test, 0-100
    std::time_t test_date = -1;        // -1 = none
    std::time_t last_study_date = -1;  // -1 = none
    std::string startdate;
    std::string enddate;
    std::vector<tagUnitWord> words;  // in the order of their WordInfo rows
};

// A textbook's state with its units. Copies share the same units.
struct tagUserBook : tagUserBookInfo {
    std::map<std::string, std::shared_ptr<CUserUnit>> units;
};

// One entry of the user's textbook catalogue: the BookInfo row of book.db.
struct tagDownloadBookInfo {
    std::string name;
    std::string code;
    std::string grade;
    std::string pressname;
    std::string typename_;  // the "typename" column
    std::string unitcount;  // number of units, as decimal text
    std::string ver;        // content version of the textbook
};
