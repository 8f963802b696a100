#include "data/wordbook/WordBookTable.h"

#include <algorithm>
#include <utility>

#include "data/app/PathConfig.h"
#include "data/common/TextConvert.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/ReviewTimeReader.h"

namespace wordbook {

namespace {

// The columns of "SELECT *" but the sound: the book is listed, counted and
// scheduled without holding every word's MP3 bytes. The size column is cut
// to the stored bytes, as the full loader cuts it.
constexpr const char* kSelectRowsWithoutSound =
    "select Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, Phoneme, Chinese, Profile, "
    "UnitCode, case when Size>0 then min(Size, length(Sound)) else 0 end, Study_Count, Hard_Count, nSign, "
    "Local_Study_Count, phonetic from UnfamiliarWords";
// The columns after the sound lie behind each row's chain of overflow pages,
// so a scan visits every page of every sound. Reading those pages through a
// memory map costs a look at each, not a read and a copy; the map goes with
// the connection.
constexpr const char* kMapFileForScan = "PRAGMA mmap_size=536870912";
constexpr const char* kSelectSound =
    "select Sound from UnfamiliarWords where Code=? and length(Sound)>0 limit 1";

constexpr const char* kSetSecondStudied = "update UnfamiliarWords set nSign=1 where Code=?";
constexpr const char* kAddStudyCount = "update UnfamiliarWords set Study_Count=Study_Count+1 where Code=?";
constexpr const char* kMarkDeleted = "update UnfamiliarWords set Flag=2, nSign=2, State=3 where Code=?";
constexpr const char* kSaveInterval =
    "update UnfamiliarWords set State=?, NextReviewDate=?, AddDate=? where Code=?";
constexpr const char* kPurgeDeleted = "delete from UnfamiliarWords where Flag=2 and Code=?";

WordRecord ReadRowWithoutSound(const SqliteQuery& row, ReviewTimeReader& times) {
    WordRecord word;
    word.Code = row.GetStringField(0);
    word.State = row.GetIntField(1);
    word.Flag = row.GetIntField(2);
    word.AddDate = times.Read(row.GetStringField(3));
    word.NextReviewDate = times.Read(row.GetStringField(4));
    word.Spell = row.GetStringField(5);
    word.Pronunciation = AnsiToUtf8(row.GetStringField(6));
    word.Phoneme = row.GetStringField(7);
    word.Chinese = row.GetStringField(8);
    word.Profile = row.GetStringField(9);
    word.UnitCode = row.GetStringField(10);
    word.Size = std::max(0, row.GetIntField(11));
    word.Study_Count = row.GetIntField(12);
    word.Hard_Count = row.GetIntField(13);
    word.nSign = row.GetIntField(14);
    word.Local_Study_Count = row.GetIntField(15);
    word.phonetic = row.GetStringField(16);
    return word;
}

}  // namespace

std::string BookLocation::Path() const {
    if (!path_.empty()) return path_;
    return CPathConfig::GetInstance().GetUserDir() + kDatabaseFile;
}

void BookLocation::Open(CDBAccess& db) const {
    db.OpenUnfamiliarWordsDb(Path());
}

std::vector<WordRecord> LoadRowsWithoutSound(CDBAccess& db) {
    db.Query(kMapFileForScan);
    ReviewTimeReader times;
    std::vector<WordRecord> words;
    for (SqliteQuery row = db.Query(kSelectRowsWithoutSound); !row.Eof(); row.NextRow()) {
        words.push_back(ReadRowWithoutSound(row, times));
    }
    return words;
}

std::vector<std::uint8_t> LoadSound(CDBAccess& db, const std::string& code, std::int32_t size) {
    SqliteQuery row = db.Query(kSelectSound, {code});
    if (row.Eof()) return {};
    std::vector<std::uint8_t> sound = row.GetBlobField(0);
    if (size > 0 && sound.size() > static_cast<std::size_t>(size)) sound.resize(static_cast<std::size_t>(size));
    return sound;
}

std::vector<std::uint8_t> SoundOf(const WordRecord& record, const BookLocation& location) {
    if (!record.Sound.empty()) return record.Sound;
    if (record.Size <= 0) return {};
    CDBAccess db;
    location.Open(db);
    return LoadSound(db, record.Code, record.Size);
}

std::unique_ptr<tagWord> MakeStudyWord(const WordRecord& record, std::vector<std::uint8_t> sound) {
    auto word = std::make_unique<tagWord>();
    word->code = record.Code;
    word->spell = record.Spell;
    word->chinese = record.Chinese;
    word->phonetic = record.phonetic;
    word->soundlen = static_cast<std::int32_t>(sound.size());
    word->sound = std::move(sound);
    return word;
}

// In 64 bits throughout: a damaged interval must not overflow into "due".
bool IsDue(const WordRecord& record, std::time_t now) {
    if (record.Flag != 0) return false;
    const std::int64_t dueAt = static_cast<std::int64_t>(record.AddDate) + record.State * kSecondsPerDay;
    return dueAt <= static_cast<std::int64_t>(now);
}

int SetSecondStudied(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kSetSecondStudied, {code});
}

int AddStudyCount(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kAddStudyCount, {code});
}

int MarkDeleted(CDBAccess& db, const std::string& code) {
    return db.ExecDML(kMarkDeleted, {code});
}

int SaveInterval(CDBAccess& db, const WordRecord& record) {
    return db.ExecDML(kSaveInterval, {static_cast<std::int64_t>(record.State), FormatTime(record.NextReviewDate),
                                      FormatTime(record.AddDate), record.Code});
}

// A query cursor steps its statement once when it is made, which runs the
// delete; unlike ExecDML it lets the error out.
void PurgeDeleted(CDBAccess& db, const std::vector<std::string>& codes) {
    for (const std::string& code : codes) db.Query(kPurgeDeleted, {code});
}

}  // namespace wordbook
