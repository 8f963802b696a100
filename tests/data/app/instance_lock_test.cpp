// One copy of the program per data folder: a second copy is refused while
// the first runs, and a killed copy leaves nothing that blocks the next start.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "data/app/InstanceLock.h"
#include "tests/common/TempDir.h"

// POSIX leaves it to the program to declare this; it is handed to posix_spawn so the helper runs
// with the test's own environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Result = CInstanceLock::Result;

// The helper program holding the lock, until killed.
class LockingProcess {
public:
    // Returns once the helper has written its line or ended, so Locked() is settled from then on
    // and tests need no delay of their own.
    explicit LockingProcess(const std::string& dataDir, bool spawnChild = false) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {LEXMORA_INSTANCE_LOCK_HELPER, dataDir};
        if (spawnChild) args.push_back("spawn");
        std::vector<char*> argv;
        // These pointers refer to the strings in args, so args must be complete before this loop
        // and outlive the posix_spawn call.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The value of pid_ is unspecified after a failed spawn; -1 keeps Kill from signalling
        // some other process.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // With this process's copy of the write end closed above, read returns 0 if the helper
        // exits without writing, instead of blocking forever. One byte of the zeroed buffer is
        // held back as the terminator.
        char line[16] = {};
        locked_ = pid_ > 0 && ::read(out[0], line, sizeof line - 1) > 0 && std::string(line) == "locked\n";
        ::close(out[0]);
    }
    ~LockingProcess() { Kill(); }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    bool Locked() const { return locked_; }
    // May be called more than once: the destructor calls it again after a test has, and pid_ is -1
    // by then. Waiting for the process means it has really ended, and its files are closed, when
    // Kill returns.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST(InstanceLock, ASecondCopyOnTheSameDataIsRefused) {
    testsupport::TempDir data;
    CInstanceLock first;
    ASSERT_EQ(first.Acquire(data.Path().string()), Result::Acquired);
    CInstanceLock second;
    // Both objects live in the same process, so the lock has to tell holders apart and not merely
    // processes.
    EXPECT_EQ(second.Acquire(data.Path().string()), Result::HeldByOther);
    EXPECT_FALSE(second.IsHeld());

    testsupport::TempDir otherData;
    // A refused object stays usable and can take the lock of another folder.
    EXPECT_EQ(second.Acquire(otherData.Path().string()), Result::Acquired) << "another data folder is free";
}

TEST(InstanceLock, AReleasedLockCanBeTakenAgain) {
    testsupport::TempDir data;
    CInstanceLock first;
    ASSERT_EQ(first.Acquire(data.Path().string()), Result::Acquired);
    first.Release();
    CInstanceLock second;
    EXPECT_EQ(second.Acquire(data.Path().string()), Result::Acquired);
}

TEST(InstanceLock, AKilledCopyDoesNotBlockTheNextStart) {
    testsupport::TempDir data;
    LockingProcess running(data.Path().string());
    ASSERT_TRUE(running.Locked());
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(data.Path().string()), Result::HeldByOther);
    running.Kill();
    EXPECT_EQ(next.Acquire(data.Path().string()), Result::Acquired) << "the lock file stays, the lock does not";
}

TEST(InstanceLock, AProgramStartedByTheCopyDoesNotKeepTheLock) {
    testsupport::TempDir data;
    // The helper starts its 30 second child before it reports the lock, so the child exists by the
    // time of the kill. Had it inherited the lock, the Acquire below would find the lock still
    // held.
    LockingProcess running(data.Path().string(), true);
    ASSERT_TRUE(running.Locked());
    running.Kill();  // its child sleeps on
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(data.Path().string()), Result::Acquired);
}

TEST(InstanceLock, ACopyThatIsEndingIsWaitedFor) {
    testsupport::TempDir data;
    LockingProcess ending(data.Path().string());
    ASSERT_TRUE(ending.Locked());
    // The holder ends about 300 ms into the wait, well inside the 10 seconds allowed, so Acquire
    // has to keep trying rather than give up at the first refusal.
    std::thread killer([&] {
        std::this_thread::sleep_for(300ms);
        ending.Kill();
    });
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(data.Path().string(), 10s), Result::Acquired);
    // Joined before ending is destroyed, so Kill never runs on two threads at once.
    killer.join();
}

TEST(InstanceLock, AnUnwritableDataFolderFails) {
    // Root is not bound by the permission bits, so mode 0500 would not stop the lock file from
    // being created.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    testsupport::TempDir data;
    ::chmod(data.Path().c_str(), 0500);
    CInstanceLock lock;
    EXPECT_EQ(lock.Acquire(data.Path().string()), Result::Failed);
    ::chmod(data.Path().c_str(), 0700);
}

}  // namespace
