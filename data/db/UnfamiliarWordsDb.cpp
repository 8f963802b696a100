// UnfamiliarWordsInfo.db: every statement on its UnfamiliarWords table, the
// one reader of its rows, CDBAccess's word-book statements and the writes of
// the program's other owners of the file (UnfamiliarWordsDb.h).

#include "data/db/UnfamiliarWordsDb.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/common/TextConvert.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/ReviewTimeReader.h"

namespace {

// ---- The statements ----

// Reads.
constexpr const char* kSelectWords = "SELECT * from UnfamiliarWords";
constexpr const char* kSelectUnitSecondWords =
    "select * from UnfamiliarWords where UnitCode=? and (nSign=0 or nSign=1)";
// Every column but the sound: the book is listed, counted and scheduled
// without holding every word's MP3 bytes. The size is cut to the stored
// bytes, as the reader cuts it when it has the sound.
constexpr const char* kSelectWordsWithoutSound =
    "select Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, Phoneme, Chinese, Profile, "
    "UnitCode, case when Size>0 then min(Size, length(Sound)) else 0 end as Size, Study_Count, Hard_Count, nSign, "
    "Local_Study_Count, phonetic from UnfamiliarWords";
// The columns after the sound lie behind each row's chain of overflow pages,
// so a scan visits every page of every sound. Reading those pages through a
// memory map costs a look at each, not a read and a copy; the map goes with
// the connection.
constexpr const char* kMapFileForScan = "PRAGMA mmap_size=536870912";
constexpr const char* kSelectSound = "select Sound from UnfamiliarWords where Code=? and length(Sound)>0 limit 1";
constexpr const char* kCountUnitSecondWords = "select count(*) from UnfamiliarWords where UnitCode=? and nSign=0";
constexpr const char* kCountWords = "SELECT count(*) from UnfamiliarWords";
constexpr const char* kSelectWordCode = "select Code from UnfamiliarWords where Code=?";

// The review of the book and of today's list.
constexpr const char* kSetSecondStudied = "update UnfamiliarWords set nSign=1 where Code=?";
constexpr const char* kAddStudyCount = "update UnfamiliarWords set Study_Count=Study_Count+1 where Code=?";
constexpr const char* kMarkDeleted = "update UnfamiliarWords set Flag=2, nSign=2, State=3 where Code=?";
constexpr const char* kSaveInterval = "update UnfamiliarWords set State=?, NextReviewDate=?, AddDate=? where Code=?";
constexpr const char* kPurgeDeleted = "delete from UnfamiliarWords where Flag=2 and Code=?";
constexpr const char* kDeleteWord = "delete from UnfamiliarWords where Code=?";
constexpr const char* kSetHardCount = "update UnfamiliarWords set Hard_Count=? where Code=?";
// Parameter 1 the bytes, 2 the word code (CDBAccess::UpdateBlob).
constexpr const char* kStoreSound = "update UnfamiliarWords set Sound=?1, Size=length(?1) where Code=?2";

// The instant-word store.
constexpr const char* kAddLocalStudyCount =
    "update UnfamiliarWords set Local_Study_Count=Local_Study_Count+? where Code=?";
constexpr const char* kUpdateStoredWord =
    "update UnfamiliarWords set UserId=?, Code=?, State=1, Flag=?, nSign=?, AddDate=?, NextReviewDate=? "
    "where Code=?";
// State 1, Study_Count 1 and Local_Study_Count 0 are fixed.
constexpr const char* kInsertInstantWord =
    "insert into UnfamiliarWords (UserId, Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, "
    "Phoneme, Chinese, Profile, UnitCode, Sound, Size, Study_Count, Hard_Count, nSign, Local_Study_Count, "
    "phonetic) values(?,?,1,?,?,?,?,?,?,?,?,?,?,?,1,?,?,0,?)";

// The sign-in's words of the account.
constexpr const char* kUpdateServiceWord =
    "update UnfamiliarWords set UserId=?, State=?, Flag=?, AddDate=?, NextReviewDate=?, Spell=?, "
    "Pronunciation=?, Phoneme=?, Chinese=?, Profile=?, UnitCode=?, Study_Count=?, Hard_Count=?, nSign=?, "
    "phonetic=? where Code=?";
constexpr const char* kInsertServiceWord =
    "insert into UnfamiliarWords (UserId, Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, "
    "Phoneme, Chinese, Profile, UnitCode, Size, Study_Count, Hard_Count, nSign, Local_Study_Count, phonetic) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,0,?)";

// ---- The rows ----

// Reads UnfamiliarWords rows by column name, so a table whose columns lie
// in another order (a file made by another program) reads the same; the
// sound only when the select has it. The user id is not read. One reader
// per query, on one thread.
class WordRowReader {
public:
    explicit WordRowReader(const SqliteQuery& query)
        : code_(query.FieldIndex("Code")),
          state_(query.FieldIndex("State")),
          flag_(query.FieldIndex("Flag")),
          addDate_(query.FieldIndex("AddDate")),
          nextReviewDate_(query.FieldIndex("NextReviewDate")),
          spell_(query.FieldIndex("Spell")),
          pronunciation_(query.FieldIndex("Pronunciation")),
          phoneme_(query.FieldIndex("Phoneme")),
          chinese_(query.FieldIndex("Chinese")),
          profile_(query.FieldIndex("Profile")),
          unitCode_(query.FieldIndex("UnitCode")),
          sound_(query.FindField("Sound")),
          size_(query.FieldIndex("Size")),
          studyCount_(query.FieldIndex("Study_Count")),
          hardCount_(query.FieldIndex("Hard_Count")),
          sign_(query.FieldIndex("nSign")),
          localStudyCount_(query.FieldIndex("Local_Study_Count")),
          phonetic_(query.FieldIndex("phonetic")) {}

    tagMemoryUnfamiliarWordInfo Read(const SqliteQuery& row) {
        tagMemoryUnfamiliarWordInfo word;
        word.Code = row.GetStringField(code_);
        word.State = row.GetIntField(state_);
        word.Flag = row.GetIntField(flag_);
        word.AddDate = times_.Read(row.GetStringField(addDate_));
        word.NextReviewDate = times_.Read(row.GetStringField(nextReviewDate_));
        word.Spell = row.GetStringField(spell_);
        word.Pronunciation = AnsiToUtf8(row.GetStringField(pronunciation_));
        word.Phoneme = row.GetStringField(phoneme_);
        word.Chinese = row.GetStringField(chinese_);
        word.Profile = row.GetStringField(profile_);
        word.UnitCode = row.GetStringField(unitCode_);
        word.Size = std::max(0, row.GetIntField(size_));
        if (sound_) ReadSound(row, word);
        word.Study_Count = row.GetIntField(studyCount_);
        word.Hard_Count = row.GetIntField(hardCount_);
        word.nSign = row.GetIntField(sign_);
        word.Local_Study_Count = row.GetIntField(localStudyCount_);
        word.phonetic = row.GetStringField(phonetic_);
        return word;
    }

private:
    // The sound column, cut to the Size column. A Size beyond the stored
    // bytes takes the stored bytes only: the record never claims bytes it
    // does not hold.
    void ReadSound(const SqliteQuery& row, tagMemoryUnfamiliarWordInfo& word) const {
        std::vector<std::uint8_t> sound = row.GetBlobField(*sound_);
        if (sound.empty() || word.Size == 0) {
            word.Size = 0;  // no sound: Size 0, Sound empty
            return;
        }
        sound.resize(std::min(sound.size(), static_cast<std::size_t>(word.Size)));
        word.Size = static_cast<std::int32_t>(sound.size());
        word.Sound = std::move(sound);
    }

    unfamiliarwordsdb::ReviewTimeReader times_;
    int code_, state_, flag_, addDate_, nextReviewDate_, spell_, pronunciation_, phoneme_, chinese_, profile_,
        unitCode_;
    std::optional<int> sound_;
    int size_, studyCount_, hardCount_, sign_, localStudyCount_, phonetic_;
};

std::vector<tagMemoryUnfamiliarWordInfo> LoadWords(CDBAccess& db, const char* sql, const SqlParams& params) {
    std::vector<tagMemoryUnfamiliarWordInfo> words;
    SqliteQuery row = db.Query(sql, params);
    WordRowReader reader(row);
    for (; !row.Eof(); row.NextRow()) words.push_back(reader.Read(row));
    return words;
}

constexpr std::time_t kOneDay = 86400;

std::int64_t Int(std::int32_t value) {
    return value;
}

// ExecDML shows a statement error and goes on; a word that did not get in
// must not count as stored.
void ExecShownOrThrow(CDBAccess& db, const char* sql, const SqlParams& params) {
    if (db.ExecDML(sql, params) < 0) throw std::runtime_error("the word could not be stored");
}

void UpdateInstantWord(CDBAccess& db, const tagMemoryUnfamiliarWordInfo& record, int count, const std::string& userId) {
    ExecShownOrThrow(db, kAddLocalStudyCount, {Int(count), record.Code});
    ExecShownOrThrow(db, kUpdateStoredWord,
                     {userId, record.Code, Int(record.Flag), Int(record.nSign), FormatTime(record.AddDate),
                      FormatTime(record.NextReviewDate), record.Code});
}

void InsertInstantWord(CDBAccess& db, const tagMemoryUnfamiliarWordInfo& record, const std::string& userId) {
    ExecShownOrThrow(db, kDeleteWord, {record.Code});
    ExecShownOrThrow(db, kInsertInstantWord,
                     {userId, record.Code, Int(record.Flag), FormatTime(record.AddDate),
                      FormatTime(record.NextReviewDate), record.Spell, Utf8ToAnsi(record.Pronunciation), record.Phoneme,
                      record.Chinese, record.Profile, record.UnitCode, std::vector<std::uint8_t>(), Int(record.Size),
                      Int(record.Hard_Count), Int(record.nSign), record.phonetic});
}

void StoreServiceWord(CDBAccess& db, const tagMemoryUnfamiliarWordInfo& w, const std::string& userId) {
    const SqlParams common = {Int(w.State),
                              Int(w.Flag),
                              FormatTimeOrEmpty(w.AddDate),
                              FormatTimeOrEmpty(w.NextReviewDate),
                              w.Spell,
                              w.Pronunciation,
                              w.Phoneme,
                              w.Chinese,
                              w.Profile,
                              w.UnitCode};
    const SqlParams tail = {Int(w.Study_Count), Int(w.Hard_Count), Int(w.nSign), w.phonetic};
    SqlParams params;
    if (db.UnfamiliarWordExists(w.Code) > 0) {
        params = {userId};
        params.insert(params.end(), common.begin(), common.end());
        params.insert(params.end(), tail.begin(), tail.end());
        params.push_back(w.Code);
        db.Exec(kUpdateServiceWord, params);
    } else {
        params = {userId, w.Code};
        params.insert(params.end(), common.begin(), common.end());
        params.insert(params.end(), tail.begin(), tail.end());
        db.Exec(kInsertServiceWord, params);
    }
    if (!w.Sound.empty()) db.UpdateBlob(kStoreSound, w.Sound, w.Code);
}

}  // namespace

// ---- CDBAccess's statements ----

std::vector<tagMemoryUnfamiliarWordInfo> CDBAccess::GetAllUnfamiliarWords() {
    return LoadWords(*this, kSelectWords, {});
}

std::vector<tagMemoryUnfamiliarWordInfo> CDBAccess::GetUnitSecondWords(const std::string& unitCode) {
    return LoadWords(*this, kSelectUnitSecondWords, {unitCode});
}

int CDBAccess::GetSecondWordsCount(const std::string& unitCode) {
    return db_.Query(kCountUnitSecondWords, {unitCode}).GetIntField(0);
}

int CDBAccess::GetUnfamiliarWordCount() {
    return db_.Query(kCountWords).GetIntField(0);
}

int CDBAccess::UnfamiliarWordExists(const std::string& wordCode) {
    int count = 0;
    for (SqliteQuery row = db_.Query(kSelectWordCode, {wordCode}); !row.Eof(); row.NextRow()) ++count;
    return count;
}

bool CDBAccess::IsUnfamiliarWord(const std::string& wordCode) {
    return !db_.Query(kSelectWordCode, {wordCode}).Eof();
}

namespace unfamiliarwordsdb {

// ---- Reads ----

std::vector<tagMemoryUnfamiliarWordInfo> LoadRowsWithoutSound(CDBAccess& db) {
    db.Query(kMapFileForScan);
    return LoadWords(db, kSelectWordsWithoutSound, {});
}

std::vector<std::uint8_t> LoadSound(CDBAccess& db, const std::string& code, std::int32_t size) {
    SqliteQuery row = db.Query(kSelectSound, {code});
    if (row.Eof()) return {};
    std::vector<std::uint8_t> sound = row.GetBlobField(0);
    if (size > 0 && sound.size() > static_cast<std::size_t>(size)) sound.resize(static_cast<std::size_t>(size));
    return sound;
}

// ---- Shown updates ----

int SetSecondStudied(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kSetSecondStudied, {code});
}

int AddStudyCount(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kAddStudyCount, {code});
}

int MarkDeleted(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kMarkDeleted, {code});
}

int SaveInterval(CDBAccess& db, const tagMemoryUnfamiliarWordInfo& record) {
    return db.ExecDML(kSaveInterval,
                      {Int(record.State), FormatTime(record.NextReviewDate), FormatTime(record.AddDate), record.Code});
}

int DeleteWord(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kDeleteWord, {code});
}

// ---- Writes that raise ----

void PurgeDeleted(CDBAccess& db, const std::vector<std::string>& codes) {
    for (const std::string& code : codes) db.Exec(kPurgeDeleted, {code});
}

void SetHardCount(CDBAccess& db, const std::string& code, int count) {
    db.Exec(kSetHardCount, {Int(count), code});
}

void StoreWord(CDBAccess& db, tagMemoryUnfamiliarWordInfo& record, int count, const std::string& userId) {
    const int rows = db.UnfamiliarWordExists(record.Code);
    record.NextReviewDate = record.AddDate + kOneDay;
    if (rows > 0) {
        UpdateInstantWord(db, record, count, userId);
    } else {
        InsertInstantWord(db, record, userId);
    }
    // A record without its bytes (Size alone) keeps the sound already stored.
    if (!record.Sound.empty()) db.UpdateBlob(kStoreSound, record.Sound, record.Code);
}

void StoreServiceWords(CDBAccess& db, const std::vector<std::shared_ptr<tagMemoryUnfamiliarWordInfo>>& words,
                       const std::string& userId) {
    SqliteTransaction transaction = db.ScopedTransaction();
    for (const auto& word : words) StoreServiceWord(db, *word, userId);
    transaction.Commit();
}

}  // namespace unfamiliarwordsdb
