#pragma once
// log.db as the study-log cache empties it; every statement on its StudyLog
// and TestLog tables is in LogDb.cpp, beside their row readers, which read
// the columns by name. CDBAccess's own statements on the file (the log rows
// of a session's end, the reading of every row) are declared with the class.

class CDBAccess;

namespace logdb {

// Deletes every StudyLog row, then every TestLog row. Shown: a database
// error is shown and swallowed (ExecDML); false then, and the test log is
// not touched after a failed study log.
bool DeleteAllLogs(CDBAccess& db);

}  // namespace logdb
