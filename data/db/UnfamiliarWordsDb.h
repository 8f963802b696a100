#pragma once
// UnfamiliarWordsInfo.db as the word book, today's list, the instant-word
// store, the textbook object, the sign-in and the word-book page use it:
// every statement on its UnfamiliarWords table is in UnfamiliarWordsDb.cpp,
// beside the one row reader, which reads the columns by name. CDBAccess's own
// statements on the file (the loaders with sounds, the counts) are declared
// with the class.
//
// Every outside value is a bound parameter. Each function runs on the
// connection it is given, on the caller's thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/common/Records.h"

class CDBAccess;

namespace unfamiliarwordsdb {

// ---- Reads; they raise SqliteError (BadTimeText for a review time that is no time) ----

// Every row in table order, without the sound bytes: Size says how many the
// row holds (0 without a sound) and Sound stays empty until it is fetched.
std::vector<tagMemoryUnfamiliarWordInfo> LoadRowsWithoutSound(CDBAccess& db);

// The stored sound of the word, at most `size` bytes when size > 0; empty
// when the word has none.
std::vector<std::uint8_t> LoadSound(CDBAccess& db, const std::string& code, std::int32_t size);

// ---- Updates of the rows with that word code, shown: a database error is
// shown and swallowed (ExecDML). Each returns the rows changed, or -1. ----

int SetSecondStudied(CDBAccess& db, const std::string& code);
int AddStudyCount(CDBAccess& db, const std::string& code);
int MarkDeleted(CDBAccess& db, const std::string& code);
// State, NextReviewDate and AddDate of the record.
int SaveInterval(CDBAccess& db, const tagMemoryUnfamiliarWordInfo& record);
// Removes the rows of the word (the service confirmed its deletion).
int DeleteWord(CDBAccess& db, const std::string& code);

// ---- Writes that raise SqliteError ----

// Removes the rows of these codes that are still marked gone (Flag 2): a
// purge that failed must not count as done.
void PurgeDeleted(CDBAccess& db, const std::vector<std::string>& codes);
// The difficulty count of the word's rows.
void SetHardCount(CDBAccess& db, const std::string& code, int count);

// The instant-word store's write of one word: NextReviewDate := AddDate +
// 1 day; a word already in the book gets `count` more local saves and
// starts the day ladder again at 1 day from its AddDate, with the record's
// Flag and nSign (its texts and counts stay); a new word gets a row of its
// own with a study count of 1. The sound bytes the record holds replace the
// stored ones. A failed update is shown (ExecDML) and raises
// std::runtime_error, so the word does not count as stored; the existence
// query and the sound update raise SqliteError.
void StoreWord(CDBAccess& db, tagMemoryUnfamiliarWordInfo& record, int count, const std::string& userId);

// The account's words as the service sent them at a sign-in, in one
// transaction: a word already in the book takes every sent value but keeps
// its local study count, and keeps its stored sound when none came. A
// statement that fails takes back the whole batch and raises SqliteError.
void StoreServiceWords(CDBAccess& db, const std::vector<std::shared_ptr<tagMemoryUnfamiliarWordInfo>>& words,
                       const std::string& userId);

}  // namespace unfamiliarwordsdb
