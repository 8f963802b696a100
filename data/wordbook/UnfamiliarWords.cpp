/*
 * Runs the operations on the unfamiliar-word table, opening a new connection for each and handing
 * back records, counts or a study word. Loading replaces m_words, and getTodayWords and
 * GetNextWord then pick from that list, so GetNextWord finds nothing until a load or SetWords has
 * filled it. The updates by word code write to the database alone; m_words keeps its old values
 * until the next load. The cache file is written from a fresh read of the database path given and
 * uploaded through m_http.
 */
#include "data/wordbook/UnfamiliarWords.h"

#include <utility>

#include "data/common/ErrorReport.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/sqlite/SqliteError.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kWordBookFailed = "生词出错";
constexpr const char* kLoadFailed = "获取生词出错";
constexpr const char* kGetNextWordFunc = "tagWord* CUnfamiliarWords::GetNextWord";

// Takes the rows by value so that each can be moved into a shared record of its own; the order of
// the rows is kept.
WordRecordList Shared(std::vector<WordRecord> rows) {
    WordRecordList list;
    list.reserve(rows.size());
    for (WordRecord& row : rows) list.push_back(std::make_shared<WordRecord>(std::move(row)));
    return list;
}

}  // namespace

WordRecordList CUnfamiliarWords::GetUnfamiliarWordsInfo() {
    Guarded("CTodayWords* CUnfamiliarWords::GetUnfamiliarWordsInfo", kLoadFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        // The assignment comes after the rows have been read, so a load that throws leaves m_words
        // untouched. A reload makes new records; lists handed out earlier go on holding the old
        // ones.
        m_words = Shared(unfamiliarwordsdb::LoadRowsWithoutSound(db));
    });
    return m_words;
}

int CUnfamiliarWords::GetUnfamiliarWordsNum() {
    Guarded("CTodayWords* CUnfamiliarWords::GetUnfamiliarWordsNum", kLoadFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        m_count = db.GetUnfamiliarWordCount();
    });
    return m_count;
}

std::unique_ptr<CTodayWords> CUnfamiliarWords::getTodayWords() {
    // Made outside the guarded part, so the caller gets a list object even when the picking fails.
    auto today = std::make_unique<CTodayWords>(location_);
    Guarded("CTodayWords* CUnfamiliarWords::getTodayWords", CaughtErrorNumber, [&] {
        // Catches its own failure: when the load fails, the list below is picked from the rows of
        // an earlier load, if there are any.
        GetUnfamiliarWordsInfo();
        GetUnfamiliarWordsNum();
        // The clock is read once, so all rows are judged against the same moment.
        const std::time_t now = platform::CurrentClock().Now();
        for (const WordRecordPtr& row : m_words) {
            // A copy of its own: reviewing moves the list's entries, not the book's.
            if (wordbook::IsDue(*row, now)) today->Append(std::make_shared<WordRecord>(*row));
        }
    });
    return today;
}

std::unique_ptr<tagWord> CUnfamiliarWords::GetNextWord(int index) {
    if (index < 0) return nullptr;
    return Guarded(kGetNextWordFunc, CaughtErrorNumber, [&]() -> std::unique_ptr<tagWord> {
        int candidate = 0;
        for (const WordRecordPtr& row : m_words) {
            if (row->Flag != 0) continue;
            // The index counts rows with Flag 0 only. With Flags 0, 2, 0, index 1 skips the middle
            // row and gives the third.
            if (candidate++ == index) return wordbook::MakeStudyWord(*row, wordbook::SoundOf(*row, location_));
        }
        return nullptr;
    });
}

std::vector<std::uint8_t> CUnfamiliarWords::GetSound(const WordRecord& record) const {
    return Guarded(kGetNextWordFunc, CaughtErrorNumber, [&] { return wordbook::SoundOf(record, location_); });
}

int CUnfamiliarWords::GetSecondWordsCount(const std::string& unitCode) {
    return Guarded("int CUnfamiliarWords::GetSecondWordsCount", kWordBookFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        return db.GetSecondWordsCount(unitCode);
    });
}

WordRecordList CUnfamiliarWords::GetUnitSecondWords(const std::string& unitCode) {
    return Guarded("std::vector<tagMemoryUnfamiliarWordInfo*> CUnfamiliarWords::GetUnitSecondWords", kWordBookFailed,
                   [&] {
                       CDBAccess db;
                       location_.Open(db);
                       // These records are new ones, not those in m_words; changing them does not
                       // change the loaded list.
                       return Shared(db.GetUnitSecondWords(unitCode));
                   });
}

void CUnfamiliarWords::UpdateSecondSign(const std::string& code) {
    Guarded("int CUnfamiliarWords::UpdateSecondSign", kWordBookFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::SetSecondStudied(db, code);
    });
}

void CUnfamiliarWords::UpdateStudyCount(const std::string& code) {
    Guarded("int CUnfamiliarWords::UpdateStudyCount", kWordBookFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::AddStudyCount(db, code);
    });
}

// The rows stay in the table, marked, so that the next cache file can carry the deletion to the
// service. A record already loaded keeps its old Flag, so GetNextWord still counts it until a
// reload.
void CUnfamiliarWords::DelWord(const std::string& code) {
    Guarded("CTodayWords* CUnfamiliarWords::DelWord", kWordBookFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::MarkDeleted(db, code);
    });
}

void CUnfamiliarWords::WriteCacheFile(const std::string& cachePath, const std::string& databasePath,
                                      const std::string& userId) {
    Guarded("void CUnfamiliarWords::WriteCacheFile", kWordBookFailed, [&] {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(databasePath);
        wordbook::WriteCacheFile(cachePath, unfamiliarwordsdb::LoadRowsWithoutSound(db), userId);
    });
}

void CUnfamiliarWords::UpdateCacheOfServer(const std::string& cachePath, const std::string& databasePath) {
    // What became of the upload is the cache file's own business: a refused
    // one leaves the file for the next close.
    (void)Guarded("void CUnfamiliarWords::UpdateCacheOfServer", CaughtErrorNumber,
                  [&] { return wordbook::UploadCacheFile(cachePath, databasePath, m_http); });
}

std::time_t CUnfamiliarWords::ParseDateTime(const std::string& text) {
    try {
        return ParseTime(text);
    } catch (const BadTimeText&) {
        return -1;
    }
}

std::string CUnfamiliarWords::FormatDateTime(std::time_t t) {
    return FormatTime(t);
}
