// The unfamiliar-word book and instant words (UnfamiliarWordsInfo.db), the
// study and test logs (log.db) and the saved accounts (AccountInfo.db).

#include <algorithm>
#include <utility>

#include "data/common/TextConvert.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"

namespace {

constexpr const char* kSelectUnfamiliarWords = "SELECT * from UnfamiliarWords";
constexpr const char* kSelectUnitSecondWords =
    "select * from UnfamiliarWords where UnitCode=? and (nSign=0 or nSign=1)";
constexpr const char* kCountUnitSecondWords = "select count(*) from UnfamiliarWords where UnitCode=? and nSign=0";
constexpr const char* kCountUnfamiliarWords = "SELECT count(*) from UnfamiliarWords";
constexpr const char* kSelectUnfamiliarWordCode = "select Code from UnfamiliarWords where Code=?";

constexpr const char* kInsertStudyLog = "insert into StudyLog values(?,?,?, ?, ?)";
constexpr const char* kInsertTestLog = "insert into TestLog values(?,?,?,?,?,?)";
constexpr const char* kSelectStudyLogs = "select * from studylog";
constexpr const char* kSelectTestLogs = "select * from testlog";

constexpr const char* kSelectAccounts = "SELECT * from accountInfo order by LastLoginTime desc";
constexpr const char* kDeleteAccount = "delete from AccountInfo where USER=?";
constexpr const char* kInsertAccount = "insert into AccountInfo values(?,?,?,?,?,?,?,?)";

// The sound column, cut to the Size column. A Size beyond the stored bytes
// takes the stored bytes only: the record never claims bytes it does not hold.
void ReadSound(const SqliteQuery& row, tagMemoryUnfamiliarWordInfo& word) {
    std::vector<std::uint8_t> sound = row.GetBlobField(12);
    const int size = row.GetIntField(13);
    if (sound.empty() || size <= 0) return;  // no sound: Size 0, Sound empty
    sound.resize(std::min(sound.size(), static_cast<std::size_t>(size)));
    word.Size = static_cast<std::int32_t>(sound.size());
    word.Sound = std::move(sound);
}

// Column 0, the user id, is not read.
tagMemoryUnfamiliarWordInfo ReadUnfamiliarWordRow(const SqliteQuery& row) {
    tagMemoryUnfamiliarWordInfo word;
    word.Code = row.GetStringField(1);
    word.State = row.GetIntField(2);
    word.Flag = row.GetIntField(3);
    word.AddDate = ParseTime(row.GetStringField(4));
    word.NextReviewDate = ParseTime(row.GetStringField(5));
    word.Spell = row.GetStringField(6);
    word.Pronunciation = AnsiToUtf8(row.GetStringField(7));
    word.Phoneme = row.GetStringField(8);
    word.Chinese = row.GetStringField(9);
    word.Profile = row.GetStringField(10);
    word.UnitCode = row.GetStringField(11);
    ReadSound(row, word);
    word.Study_Count = row.GetIntField(14);
    word.Hard_Count = row.GetIntField(15);
    word.nSign = row.GetIntField(16);
    word.Local_Study_Count = row.GetIntField(17);
    word.phonetic = row.GetStringField(18);
    return word;
}

tagStudyLogInfo ReadStudyLogRow(const SqliteQuery& row) {
    tagStudyLogInfo log;
    log.StartTime = row.GetStringField(1);
    log.StudyTimeLen = row.GetStringField(2);
    log.Type = row.GetIntField(3);
    log.WordCount = row.GetIntField(4);
    return log;
}

tagTestLogInfo ReadTestLogRow(const SqliteQuery& row) {
    tagTestLogInfo log;
    log.StartTime = row.GetStringField(1);
    log.TestTimeLen = row.GetStringField(2);
    log.BookCode = row.GetStringField(3);
    log.UnitCode = row.GetStringField(4);
    log.Score = row.GetIntField(5);
    return log;
}

tagAccountInfo ReadAccountRow(const SqliteQuery& row) {
    tagAccountInfo account;
    account.UID = row.GetStringField(0);
    account.USER = row.GetStringField(1);
    account.NICK = row.GetStringField(2);
    account.PWD = row.GetStringField(3);
    account.LastLoginTime = row.GetStringField(4);
    account.UTYPE = row.GetIntField(5);
    account.RemeberPWD = row.GetIntField(6);
    account.AutoLogin = row.GetIntField(7);
    return account;
}

}  // namespace

// ---- Unfamiliar-word book and instant words ----

std::vector<tagMemoryUnfamiliarWordInfo> CDBAccess::LoadUnfamiliarWords(const std::string& sql,
                                                                        const SqlParams& params) {
    std::vector<tagMemoryUnfamiliarWordInfo> words;
    for (SqliteQuery row = db_.Query(sql, params); !row.Eof(); row.NextRow()) {
        words.push_back(ReadUnfamiliarWordRow(row));
    }
    return words;
}

std::vector<tagMemoryUnfamiliarWordInfo> CDBAccess::GetAllUnfamiliarWords() {
    return LoadUnfamiliarWords(kSelectUnfamiliarWords, {});
}

std::vector<tagMemoryUnfamiliarWordInfo> CDBAccess::GetUnitSecondWords(const std::string& unitCode) {
    return LoadUnfamiliarWords(kSelectUnitSecondWords, {unitCode});
}

int CDBAccess::GetSecondWordsCount(const std::string& unitCode) {
    return db_.Query(kCountUnitSecondWords, {unitCode}).GetIntField(0);
}

int CDBAccess::GetUnfamiliarWordCount() {
    return db_.Query(kCountUnfamiliarWords).GetIntField(0);
}

int CDBAccess::UnfamiliarWordExists(const std::string& wordCode) {
    int count = 0;
    for (SqliteQuery row = db_.Query(kSelectUnfamiliarWordCode, {wordCode}); !row.Eof(); row.NextRow()) ++count;
    return count;
}

bool CDBAccess::IsUnfamiliarWord(const std::string& wordCode) {
    return !db_.Query(kSelectUnfamiliarWordCode, {wordCode}).Eof();
}

// ---- Study and test logs ----

bool CDBAccess::InsertStudyLog(int userId, std::time_t start, int seconds, int type, int wordCount) {
    return ExecDML(kInsertStudyLog, {userId, FormatTime(start), seconds, type, wordCount}) >= 0;
}

bool CDBAccess::InsertTestLog(int userId, std::time_t start, int seconds, const std::string& bookCode,
                              const std::string& unitCode, int score) {
    return ExecDML(kInsertTestLog, {userId, FormatTime(start), seconds, bookCode, unitCode, score}) >= 0;
}

void CDBAccess::GetLogs(std::vector<tagStudyLogInfo>& studyLogs, std::vector<tagTestLogInfo>& testLogs) {
    std::vector<tagStudyLogInfo> studyRows;
    for (SqliteQuery row = db_.Query(kSelectStudyLogs); !row.Eof(); row.NextRow()) {
        studyRows.push_back(ReadStudyLogRow(row));
    }
    std::vector<tagTestLogInfo> testRows;
    for (SqliteQuery row = db_.Query(kSelectTestLogs); !row.Eof(); row.NextRow()) {
        testRows.push_back(ReadTestLogRow(row));
    }
    studyLogs.insert(studyLogs.end(), studyRows.begin(), studyRows.end());
    testLogs.insert(testLogs.end(), testRows.begin(), testRows.end());
}

// ---- Saved accounts ----

void CDBAccess::GetAccounts(tagAccountTable& table) {
    tagAccountTable loaded;
    for (SqliteQuery row = db_.Query(kSelectAccounts); !row.Eof() && loaded.count < tagAccountTable::kMaxAccounts;
         row.NextRow()) {
        loaded.accounts[static_cast<std::size_t>(loaded.count++)] = ReadAccountRow(row);
    }
    table = std::move(loaded);
}

// Delete and insert commit together, so a failing insert keeps the old row.
bool CDBAccess::SaveAccount(const tagAccountInfo& account) {
    try {
        SqliteTransaction transaction(db_);
        db_.Exec(kDeleteAccount, {account.USER});
        db_.Exec(kInsertAccount, {account.UID, account.USER, account.NICK, account.PWD, account.LastLoginTime,
                                  account.UTYPE, account.RemeberPWD, account.AutoLogin});
        transaction.Commit();
        return true;
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return false;
    }
}

int CDBAccess::DeleteAccount(const std::string& user) {
    return ExecDML(kDeleteAccount, {user});
}
