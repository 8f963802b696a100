#pragma once
// How the instant-word store writes a word into the unfamiliar-word book.
// Statement errors of the updates are shown and swallowed (ExecDML); the
// existence query and the sound update raise SqliteError.

#include <string>

#include "data/wordbook/WordBookTable.h"

class CDBAccess;

namespace memorywords {

// Stores one word: NextReviewDate := AddDate + 1 day; a word already in the
// book gets `count` more local saves and starts the day ladder again at 1
// day from its AddDate, with the record's Flag and nSign (its texts and
// counts stay); a new word gets a row of its own with a study count of 1.
// The sound bytes the record holds replace the stored ones.
void StoreWord(CDBAccess& db, WordRecord& record, int count, const std::string& userId);

// The statement that sets the difficulty count (parameters: count, code).
inline constexpr const char* kSetHardCount = "update UnfamiliarWords set Hard_Count=? where Code=?";

}  // namespace memorywords
