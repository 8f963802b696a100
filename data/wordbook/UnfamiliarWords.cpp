#include "data/wordbook/UnfamiliarWords.h"

#include <utility>

#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "data/wordbook/WordBookFailure.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kWordBookFailed = "生词出错";
constexpr const char* kLoadFailed = "获取生词出错";

WordRecordList Shared(std::vector<WordRecord> rows) {
    WordRecordList list;
    list.reserve(rows.size());
    for (WordRecord& row : rows) list.push_back(std::make_shared<WordRecord>(std::move(row)));
    return list;
}

}  // namespace

WordRecordList CUnfamiliarWords::GetUnfamiliarWordsInfo() {
    try {
        CDBAccess db;
        location_.Open(db);
        m_words = Shared(unfamiliarwordsdb::LoadRowsWithoutSound(db));
    } catch (...) {
        ReportWordBookFailure("CTodayWords* CUnfamiliarWords::GetUnfamiliarWordsInfo", kLoadFailed);
    }
    return m_words;
}

int CUnfamiliarWords::GetUnfamiliarWordsNum() {
    try {
        CDBAccess db;
        location_.Open(db);
        m_count = db.GetUnfamiliarWordCount();
    } catch (...) {
        ReportWordBookFailure("CTodayWords* CUnfamiliarWords::GetUnfamiliarWordsNum", kLoadFailed);
    }
    return m_count;
}

std::unique_ptr<CTodayWords> CUnfamiliarWords::getTodayWords() {
    auto today = std::make_unique<CTodayWords>(location_);
    try {
        GetUnfamiliarWordsInfo();
        GetUnfamiliarWordsNum();
        const std::time_t now = platform::CurrentClock().Now();
        for (const WordRecordPtr& row : m_words) {
            // A copy of its own: reviewing moves the list's entries, not the book's.
            if (wordbook::IsDue(*row, now)) today->Append(std::make_shared<WordRecord>(*row));
        }
    } catch (...) {
        ReportWordBookFailure("CTodayWords* CUnfamiliarWords::getTodayWords", nullptr);
    }
    return today;
}

std::unique_ptr<tagWord> CUnfamiliarWords::GetNextWord(int index) {
    if (index < 0) return nullptr;
    try {
        int candidate = 0;
        for (const WordRecordPtr& row : m_words) {
            if (row->Flag != 0) continue;
            if (candidate++ == index) return wordbook::MakeStudyWord(*row, wordbook::SoundOf(*row, location_));
        }
    } catch (...) {
        ReportWordBookFailure("tagWord* CUnfamiliarWords::GetNextWord", nullptr);
    }
    return nullptr;
}

std::vector<std::uint8_t> CUnfamiliarWords::GetSound(const WordRecord& record) const {
    try {
        return wordbook::SoundOf(record, location_);
    } catch (...) {
        ReportWordBookFailure("tagWord* CUnfamiliarWords::GetNextWord", nullptr);
        return {};
    }
}

int CUnfamiliarWords::GetSecondWordsCount(const std::string& unitCode) {
    try {
        CDBAccess db;
        location_.Open(db);
        return db.GetSecondWordsCount(unitCode);
    } catch (...) {
        ReportWordBookFailure("int CUnfamiliarWords::GetSecondWordsCount", kWordBookFailed);
        return 0;
    }
}

WordRecordList CUnfamiliarWords::GetUnitSecondWords(const std::string& unitCode) {
    try {
        CDBAccess db;
        location_.Open(db);
        return Shared(db.GetUnitSecondWords(unitCode));
    } catch (...) {
        ReportWordBookFailure("std::vector<tagMemoryUnfamiliarWordInfo*> CUnfamiliarWords::GetUnitSecondWords",
                              kWordBookFailed);
        return {};
    }
}

void CUnfamiliarWords::UpdateSecondSign(const std::string& code) {
    try {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::SetSecondStudied(db, code);
    } catch (...) {
        ReportWordBookFailure("int CUnfamiliarWords::UpdateSecondSign", kWordBookFailed);
    }
}

void CUnfamiliarWords::UpdateStudyCount(const std::string& code) {
    try {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::AddStudyCount(db, code);
    } catch (...) {
        ReportWordBookFailure("int CUnfamiliarWords::UpdateStudyCount", kWordBookFailed);
    }
}

void CUnfamiliarWords::DelWord(const std::string& code) {
    try {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::MarkDeleted(db, code);
    } catch (...) {
        ReportWordBookFailure("CTodayWords* CUnfamiliarWords::DelWord", kWordBookFailed);
    }
}

void CUnfamiliarWords::WriteCacheFile(const std::string& cachePath, const std::string& databasePath,
                                      const std::string& userId) {
    try {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(databasePath);
        wordbook::WriteCacheFile(cachePath, unfamiliarwordsdb::LoadRowsWithoutSound(db), userId);
    } catch (...) {
        ReportWordBookFailure("void CUnfamiliarWords::WriteCacheFile", kWordBookFailed);
    }
}

void CUnfamiliarWords::UpdateCacheOfServer(const std::string& cachePath, const std::string& databasePath) {
    try {
        wordbook::UploadCacheFile(cachePath, databasePath, m_http);
    } catch (...) {
        ReportWordBookFailure("void CUnfamiliarWords::UpdateCacheOfServer", nullptr);
    }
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
