#pragma once
// What the pupil is told when a statement on a local database fails, and
// what the error report keeps. The pupil reads a sentence in Chinese that
// says what happened and what to do, chosen by SQLite's code; the report
// keeps SQLite's own "NAME[code]: message" for whoever reads it.

#include <string>

#include "data/sqlite/SqliteError.h"

// A sentence for the common codes (a full disk; a file or folder that may not
// be written; a file locked for too long; a damaged file; a disk error) and
// a general one for every other code, extended codes counted as their
// primary code.
std::string StatementErrorMessage(int code);

// Reports the failed statement with SQLite's code and text. Never throws.
void ReportStatementError(const SqliteError& error);

// Reports it and shows the pupil its sentence in a message box. Not while a
// lock is held that the window thread may wait for: the box waits for it.
void ShowStatementError(const SqliteError& error);
