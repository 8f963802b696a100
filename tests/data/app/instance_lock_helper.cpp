// Takes the instance lock of a data folder and keeps it until killed, for the
// test that kills a running copy. Arguments: data folder, and optionally
// "spawn" to start a long-running child first (it must not inherit the
// lock) or "listen" to answer requests to activate. Writes "locked" on
// stdout once it holds the lock; exit 1 when it cannot get it.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "data/app/InstanceLock.h"
#include "data/app/ProgramStart.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    InstanceLock lock;
    if (lock.Acquire(argv[1]) != InstanceLock::Result::Acquired) return 1;
    if (argc > 2 && std::strcmp(argv[2], "spawn") == 0 && !StartProgram("/bin/sleep", {"30"})) return 3;
    if (argc > 2 && std::strcmp(argv[2], "listen") == 0 && !lock.AnswerActivation([] { return true; })) return 4;
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;) ::pause();
}
