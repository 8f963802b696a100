#pragma once
// userbook.db as the textbook object writes it: every statement on its
// BookInfo, UnitInfo and WordInfo tables is in UserBookDb.cpp, beside their
// row readers, which read the columns by name. CDBAccess's own statements on
// the file (the loaders, counts and plans) are declared with the class.
//
// Each function runs its statements on the connection it is given and
// raises SqliteError; the caller's transaction (CUserBook's writes) makes a
// write of several statements whole.

#include <ctime>
#include <string>

#include "data/common/Records.h"

class CDBAccess;

namespace userbookdb {

// ---- Textbook-wide updates ----

// Makes the textbook the only current one; no row is current when the code has none.
void MarkCurrentBook(CDBAccess& db, const std::string& bookCode);
void SetUnitScore(CDBAccess& db, const std::string& unitCode, int mark);
void SetUnitPlan(CDBAccess& db, const std::string& unitCode, const std::string& start, const std::string& end);
// Removes the textbook's BookInfo row, its units and their words.
void DeleteBook(CDBAccess& db, const std::string& bookCode);

// ---- Rows of a download or a received state ----

// Replace one row each (the row of that key is deleted, the new one inserted).
void ReplaceBookRow(CDBAccess& db, const tagUserBookInfo& book);
void ReplaceUnitRow(CDBAccess& db, const std::string& bookCode, const CUserUnit& unit);  // empty plan days
void ReplaceWordRow(CDBAccess& db, const std::string& unitCode, const std::string& wordCode, int nState);
// Replaces a textbook's BookInfo row, all its units and their words. The
// units go under the record's textbook code, whatever their own bookcode
// says; their words lose their plan days unless the state brings the plan
// this computer has. Another textbook's unit of the same code keeps its row
// and its words; of such a shared unit only the received words' rows are
// replaced.
void ReplaceBookState(CDBAccess& db, const tagUserBook& book);

// ---- The end of a study or test session ----

// The textbook's state and last study, the unit's counts, state, mark and
// dates, and its words' states.
void StoreStudySession(CDBAccess& db, const tagUserBookInfo& book, const CUserUnit& unit);
// The textbook's last study := studied; the unit's mark and test date.
void StoreTestResult(CDBAccess& db, const std::string& bookCode, const std::string& unitCode, std::time_t studied,
                     const CUserUnit& unit);

}  // namespace userbookdb
