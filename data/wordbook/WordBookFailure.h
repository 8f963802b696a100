#pragma once
// How the word books report a failure they caught: the operation's fixed
// text when it has one, else "error=<number>" for the exception in hand,
// followed by what the exception said (ReportCaught).

// Call inside a catch block. fixedText may be null. Never throws.
void ReportWordBookFailure(const char* func, const char* fixedText);
