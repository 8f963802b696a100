#pragma once
// Starting another program: the one way both programs do it (the updater,
// the setup program, the main program again, the browser). posix_spawn with
// an argument vector, never a shell; the child gets none of our descriptors
// but its standard three and the one handed over, no blocked signals, and
// SIGPIPE and SIGCHLD at their defaults, as a freshly started program has
// them. It is not waited for. Any thread.

#include <sys/types.h>

#include <string>
#include <vector>

// What a started program gets beyond its arguments.
struct ChildSetup {
    // Handed to it as its descriptor 3 (none: -1); the program's own stay with it.
    int handedDescriptor = -1;
    // "NAME=value" entries that take the place of the program's own.
    std::vector<std::string> environment;
    // A bare name is looked up in PATH (a launcher the user names), not in
    // the current folder.
    bool searchPath = false;
    // Its standard input is /dev/null, so it never reads the terminal.
    bool noInput = false;
    // A session of its own, for a program that outlives this one and its
    // terminal; a thread of ours collects its end, so that a program which
    // goes on running keeps no zombie.
    bool detached = false;
};
inline constexpr int kHandedDescriptor = 3;

// What a start did.
struct ProgramStart {
    pid_t pid = 0;  // the child, once started
    int error = 0;  // 0, or the error number of the start that failed

    explicit operator bool() const { return error == 0; }
};

// Starts the program at path (argument zero) with the given arguments, in
// this program's environment (with the setup's entries) and folder.
ProgramStart StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                          const ChildSetup& child = {});
