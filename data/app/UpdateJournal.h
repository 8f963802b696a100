#pragma once
// The journal both programs know: written by the updater into "update/" of
// the data folder before it puts the first file in place, removed once the
// installation has run to its end. While it is there, an installation was
// cut off half-way (a kill, a power failure), and the next start of the
// main program has the updater finish it.

inline constexpr const char* kInstallJournalName = "installing.txt";
