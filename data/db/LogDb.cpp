// log.db: every statement on its StudyLog and TestLog tables, their row
// readers, CDBAccess's log statements and the study-log cache's deletes
// (LogDb.h).

#include "data/db/LogDb.h"

#include <vector>

#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"

namespace {

constexpr const char* kInsertStudyLog =
    "insert into StudyLog (UserId, StartTime, StudyTimeLen, Type, WordCount) values(?,?,?,?,?)";
constexpr const char* kInsertTestLog =
    "insert into TestLog (UserId, StartTime, TestTimeLen, BookCode, UnitCode, Score) values(?,?,?,?,?,?)";
constexpr const char* kSelectStudyLogs = "select * from studylog";
constexpr const char* kSelectTestLogs = "select * from testlog";
constexpr const char* kDeleteStudyLogs = "delete from studylog";
constexpr const char* kDeleteTestLogs = "delete from testlog";

// Both readers take the columns by name, so a table whose columns lie in
// another order reads the same; the user id is not read.
class StudyLogReader {
public:
    explicit StudyLogReader(const SqliteQuery& query)
        : start_(query.FieldIndex("StartTime")),
          length_(query.FieldIndex("StudyTimeLen")),
          type_(query.FieldIndex("Type")),
          wordCount_(query.FieldIndex("WordCount")) {}

    tagStudyLogInfo Read(const SqliteQuery& row) const {
        tagStudyLogInfo log;
        log.StartTime = row.GetStringField(start_);
        log.StudyTimeLen = row.GetStringField(length_);
        log.Type = row.GetIntField(type_);
        log.WordCount = row.GetIntField(wordCount_);
        return log;
    }

private:
    int start_, length_, type_, wordCount_;
};

class TestLogReader {
public:
    explicit TestLogReader(const SqliteQuery& query)
        : start_(query.FieldIndex("StartTime")),
          length_(query.FieldIndex("TestTimeLen")),
          bookCode_(query.FieldIndex("BookCode")),
          unitCode_(query.FieldIndex("UnitCode")),
          score_(query.FieldIndex("Score")) {}

    tagTestLogInfo Read(const SqliteQuery& row) const {
        tagTestLogInfo log;
        log.StartTime = row.GetStringField(start_);
        log.TestTimeLen = row.GetStringField(length_);
        log.BookCode = row.GetStringField(bookCode_);
        log.UnitCode = row.GetStringField(unitCode_);
        log.Score = row.GetIntField(score_);
        return log;
    }

private:
    int start_, length_, bookCode_, unitCode_, score_;
};

template <class Reader, class Record>
std::vector<Record> ReadAll(CDBAccess& db, const char* sql) {
    std::vector<Record> rows;
    SqliteQuery row = db.Query(sql);
    const Reader reader(row);
    for (; !row.Eof(); row.NextRow()) rows.push_back(reader.Read(row));
    return rows;
}

}  // namespace

bool CDBAccess::InsertStudyLog(int userId, std::time_t start, int seconds, int type, int wordCount) {
    return ExecDML(kInsertStudyLog, {userId, FormatTime(start), seconds, type, wordCount}) >= 0;
}

bool CDBAccess::InsertTestLog(int userId, std::time_t start, int seconds, const std::string& bookCode,
                              const std::string& unitCode, int score) {
    return ExecDML(kInsertTestLog, {userId, FormatTime(start), seconds, bookCode, unitCode, score}) >= 0;
}

// Both tables are read before either out grows, so a failure adds nothing.
void CDBAccess::GetLogs(std::vector<tagStudyLogInfo>& studyLogs, std::vector<tagTestLogInfo>& testLogs) {
    const std::vector<tagStudyLogInfo> studyRows = ReadAll<StudyLogReader, tagStudyLogInfo>(*this, kSelectStudyLogs);
    const std::vector<tagTestLogInfo> testRows = ReadAll<TestLogReader, tagTestLogInfo>(*this, kSelectTestLogs);
    studyLogs.insert(studyLogs.end(), studyRows.begin(), studyRows.end());
    testLogs.insert(testLogs.end(), testRows.begin(), testRows.end());
}

namespace logdb {

bool DeleteAllLogs(CDBAccess& db) {
    return db.ExecDML(kDeleteStudyLogs) >= 0 && db.ExecDML(kDeleteTestLogs) >= 0;
}

}  // namespace logdb
