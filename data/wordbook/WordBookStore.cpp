/*
 * Writes one word into the UnfamiliarWords table. StoreWord counts the rows that hold the word's
 * code and takes one of two paths: a known word is updated in place, an unknown one is inserted.
 * Both paths go through Exec, which turns a failed statement into an exception. The sound bytes
 * come last in a statement of their own, since they need the row to exist.
 */
#include "data/wordbook/WordBookStore.h"

#include <stdexcept>

#include "data/common/TextConvert.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"

namespace memorywords {

namespace {

constexpr const char* kAddLocalStudyCount =
    "update UnfamiliarWords set Local_Study_Count=Local_Study_Count+? where Code=?";
// State=1 with a fresh AddDate makes IsDue (AddDate + State days) agree with NextReviewDate.
constexpr const char* kUpdateStoredWord =
    "update UnfamiliarWords set UserId=?, Code=?, State=1, Flag=?, nSign=?, AddDate=?, NextReviewDate=? "
    "where Code=?";
constexpr const char* kDeleteWordRows = "delete from UnfamiliarWords where Code=?";
// Columns in table order; State 1, Study_Count 1 and Local_Study_Count 0 are fixed.
constexpr const char* kInsertWord =
    "insert into UnfamiliarWords values(?,?,1,?,?,?,?,?,?,?,?,?,?,?,1,?,?,0,?)";
// ?1 is bound once and used twice, so Size follows the bytes really stored, whatever Size the
// record claims.
constexpr const char* kStoreSound = "update UnfamiliarWords set Sound=?1, Size=length(?1) where Code=?2";

std::int64_t Int(std::int32_t value) { return value; }

// ExecDML shows a statement error and goes on; a word that did not get in
// must not count as stored.
void Exec(CDBAccess& db, const char* sql, const SqlParams& params) {
    // Only a negative result is an error; an update that matches no row returns 0 and passes.
    if (db.ExecDML(sql, params) < 0) throw std::runtime_error("the word could not be stored");
}

void UpdateStoredWord(CDBAccess& db, const WordRecord& record, int count, const std::string& userId) {
    Exec(db, kAddLocalStudyCount, {Int(count), record.Code});
    // The placeholders are positional, so the code is bound twice: for the column and for the
    // where clause.
    Exec(db, kUpdateStoredWord, {userId, record.Code, Int(record.Flag), Int(record.nSign),
                                   FormatTime(record.AddDate), FormatTime(record.NextReviewDate), record.Code});
}

void InsertNewWord(CDBAccess& db, const WordRecord& record, const std::string& userId) {
    // Clearing the code first leaves a single row for it after the insert.
    Exec(db, kDeleteWordRows, {record.Code});
    // The values must follow kInsertWord's placeholders one by one. Pronunciation is stored in
    // ANSI because the loader converts it back to UTF-8, and the sound starts as an empty blob.
    Exec(db, kInsertWord, {userId, record.Code, Int(record.Flag), FormatTime(record.AddDate),
                             FormatTime(record.NextReviewDate), record.Spell, Utf8ToAnsi(record.Pronunciation),
                             record.Phoneme, record.Chinese, record.Profile, record.UnitCode,
                             std::vector<std::uint8_t>(), Int(record.Size), Int(record.Hard_Count),
                             Int(record.nSign), record.phonetic});
}

}  // namespace

void StoreWord(CDBAccess& db, WordRecord& record, int count, const std::string& userId) {
    const int rows = db.UnfamiliarWordExists(record.Code);
    // Changes the caller's record too: an AddDate of 1000000 gives 1086400.
    record.NextReviewDate = record.AddDate + wordbook::kSecondsPerDay;
    if (rows > 0) {
        UpdateStoredWord(db, record, count, userId);
    } else {
        InsertNewWord(db, record, userId);
    }
    // A record without its bytes (Size alone) keeps the sound already stored.
    if (!record.Sound.empty()) db.UpdateBlob(kStoreSound, record.Sound, record.Code);
}

}  // namespace memorywords
