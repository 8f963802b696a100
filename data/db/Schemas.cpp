/*
 * Keeps the CREATE statements as compile-time text, grouped into one array per database file, and
 * hands them out as spans. The arrays have static storage, so a span stays valid for the whole run
 * and its holder owns nothing. Table statements lack IF NOT EXISTS and fail on a file that already
 * has the table, while index statements can be run again. An index needs its table first.
 */
#include "data/db/Schemas.h"

#include <array>

namespace schemas {
namespace {

// SQLite does not enforce the lengths in CHAR(50) or INT(4); they only lead to text or integer
// affinity.
constexpr std::string_view kCreateAccountInfo =
    "CREATE TABLE [AccountInfo] ( [UID] CHAR(50), [USER] CHAR(30),[NICK] CHAR(50), "
    "[PWD] CHAR(1024),[LastLoginTime] DATETIME,[UTYPE] INT(4), [RemeberPWD] INT(4), "
    "[AutoLogin] INT(4)) ";

// The plan dates are text, and an empty one means the textbook has no plan. DATATIME gets the same
// numeric affinity in SQLite as DATETIME, so a date text, not being a number, is stored unchanged.
constexpr std::string_view kCreateUserBookInfo =
    "CREATE TABLE [BookInfo] ( [code] CHAR(50), [nState] INT(4),[iscurrent] INT(4),"
    "[last_study_date] DATATIME, [startdate] CHAR(30), [enddate] CHAR(30))";

// No key makes code unique: two textbooks may each have a row for the same unit code, so a
// statement meant for one of them must match bookcode too.
constexpr std::string_view kCreateUnitInfo =
    "CREATE TABLE [UnitInfo] ( [code] CHAR(50), [nHasStduyedCount] INT(4),[nState] INT(4),"
    "[nScore] INT(4),[test_date] DATATIME,[last_study_date] DATATIME,[bookcode] CHAR(50), "
    "[startdate] CHAR(30), [enddate] CHAR(30))";

// A row has no textbook code; that is reached through unitcode and UnitInfo. An empty study_date
// means unplanned, and task_status 0 means still to do. Days compare as text, so "2024-03-09"
// sorts before "2024-03-10" only because of the zero padding.
constexpr std::string_view kCreateWordInfo =
    "CREATE TABLE [WordInfo] ( [code] CHAR(50), [nState] INT(4),[unitcode] CHAR(50),"
    "[study_date] DATATIME,[task_status] INT(4))";

// Shares its table name with the user's BookInfo but has other columns, so the two must stay in
// separate files. unitcount has text affinity: a number written there is stored as text.
constexpr std::string_view kCreateCatalogue =
    "CREATE TABLE [BookInfo] ([name] CHAR(50), [code] CHAR(50), [grade] CHAR(20), "
    "[pressname] CHAR(20), [typename] CHAR(20), [unitcount] CHAR(20), [ver] CHAR(50))";

// Code has no unique constraint, so writers look for an existing row or delete the old ones before
// inserting.
constexpr std::string_view kCreateUnfamiliarWords =
    "CREATE TABLE [UnfamiliarWords] ([UserId] INT(11),[Code] VARCHAR(20),[State] INT(11),"
    "[Flag] INT(11),[AddDate] DATE,[NextReviewDate] DATE,[Spell] VARCHAR(50),"
    "[Pronunciation] VARCHAR(50),[Phoneme] VARCHAR(50),[Chinese] VARCHAR(50),"
    "[Profile] VARCHAR(50),[UnitCode] VARCHAR(50),[Sound] BLOB,[Size] INT(11),"
    "[Study_Count] INT(11),[Hard_Count] INT(11),[nSign] INT(11),[Local_Study_Count] INT(11),"
    "[phonetic] VARCHAR(50)) ";

// Each column definition of the log tables is indented by seven tabs and two
// blanks, and three of the separating commas have no blank after them.
constexpr std::string_view kCreateStudyLog =
    "CREATE TABLE [StudyLog] ("
    "\t\t\t\t\t\t\t  [UserId] INT NOT NULL, "
    "\t\t\t\t\t\t\t  [StartTime] DATETIME NOT NULL, "
    "\t\t\t\t\t\t\t  [StudyTimeLen] INT NOT NULL, "
    "\t\t\t\t\t\t\t  [Type] INT,"
    "\t\t\t\t\t\t\t  [WordCount] INT);";

// Score alone may be null; an insert that leaves out one of the other five columns fails.
constexpr std::string_view kCreateTestLog =
    "CREATE TABLE [TestLog] ("
    "\t\t\t\t\t\t\t  [UserId] INT NOT NULL, "
    "\t\t\t\t\t\t\t  [StartTime] DATETIME NOT NULL, "
    "\t\t\t\t\t\t\t  [TestTimeLen] INT NOT NULL, "
    "\t\t\t\t\t\t\t  [BookCode] CHAR(20) NOT NULL,"
    "\t\t\t\t\t\t\t  [UnitCode] CHAR(20) NOT NULL,"
    "\t\t\t\t\t\t\t  [Score] INT);";

// Word rows are found by their unit (a unit's words, a textbook's words
// through its units) and by unit and code together; plan days by day.
constexpr std::array kUserBookDbIndexes{
    IndexSchema{"WordInfo_unitcode_code",
                "CREATE INDEX IF NOT EXISTS [WordInfo_unitcode_code] ON [WordInfo] ([unitcode], [code])"},
    IndexSchema{"WordInfo_study_date", "CREATE INDEX IF NOT EXISTS [WordInfo_study_date] ON [WordInfo] ([study_date])"},
    IndexSchema{"UnitInfo_bookcode", "CREATE INDEX IF NOT EXISTS [UnitInfo_bookcode] ON [UnitInfo] ([bookcode])"},
    IndexSchema{"UnitInfo_code", "CREATE INDEX IF NOT EXISTS [UnitInfo_code] ON [UnitInfo] ([code])"}};
// Every step of a review finds its word by code; a unit's second study by unit.
constexpr std::array kUnfamiliarWordsDbIndexes{
    IndexSchema{"UnfamiliarWords_Code",
                "CREATE INDEX IF NOT EXISTS [UnfamiliarWords_Code] ON [UnfamiliarWords] ([Code])"},
    IndexSchema{"UnfamiliarWords_UnitCode",
                "CREATE INDEX IF NOT EXISTS [UnfamiliarWords_UnitCode] ON [UnfamiliarWords] ([UnitCode])"}};

constexpr std::array kAccountDb{TableSchema{"AccountInfo", kCreateAccountInfo}};
// Each name must equal the table name inside its statement, as nothing here checks the pair.
constexpr std::array kUserBookDb{TableSchema{"BookInfo", kCreateUserBookInfo}, TableSchema{"UnitInfo", kCreateUnitInfo},
                                 TableSchema{"WordInfo", kCreateWordInfo}};
constexpr std::array kBookDb{TableSchema{"BookInfo", kCreateCatalogue}};
constexpr std::array kUnfamiliarWordsDb{TableSchema{"UnfamiliarWords", kCreateUnfamiliarWords}};
constexpr std::array kLogDb{TableSchema{"StudyLog", kCreateStudyLog}, TableSchema{"TestLog", kCreateTestLog}};

}  // namespace

std::span<const TableSchema> AccountDb() {
    return kAccountDb;
}
std::span<const TableSchema> UserBookDb() {
    return kUserBookDb;
}
std::span<const TableSchema> BookDb() {
    return kBookDb;
}
std::span<const TableSchema> UnfamiliarWordsDb() {
    return kUnfamiliarWordsDb;
}
std::span<const TableSchema> LogDb() {
    return kLogDb;
}

std::span<const IndexSchema> UserBookDbIndexes() {
    return kUserBookDbIndexes;
}
std::span<const IndexSchema> UnfamiliarWordsDbIndexes() {
    return kUnfamiliarWordsDbIndexes;
}

}  // namespace schemas
