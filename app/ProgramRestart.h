#pragma once
// Starting the program again after a switch of users. The main window's
// close asks for it; the start-up starts the new copy only at the very end,
// after the session has closed its files and the instance lock is released,
// so the new copy never meets the old one's databases. The new copy gets the
// single argument "false": its login page then skips the automatic login.
// UI thread.

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kNoAutoLoginArgument = "false";

void RequestRestart();
bool IsRestartRequested();
void CancelRestartRequest();

// Starts the program's own executable (/proc/self/exe, or the one a test
// set) with "false" when a restart was asked for, without a shell and
// without waiting for it; clears the request. True when a process started.
bool LaunchRequestedRestart();

// The program LaunchRequestedRestart starts instead of this one (tests);
// empty: this one.
void SetRestartProgram(std::string path);

}  // namespace app
