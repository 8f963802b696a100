// One copy of the program per data folder: a second copy is refused while
// the first runs, and a killed copy leaves nothing that blocks the next start.
// The copy that runs answers a later copy's request to activate it, on a
// socket of its owner's only, and nothing else.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/app/InstanceLock.h"
#include "tests/common/TempDir.h"

// Tests the instance lock between two objects in one process and between processes, where a helper
// program takes the lock, reports it through a pipe and is killed. The later tests use the socket
// that lies in the same data folder: AskRunningCopyToActivate plays the later copy, RawExchange a
// program that sends whatever it likes. A copy first acquires the lock and then starts to answer,
// and releasing the lock ends both. The activation callback runs while the test thread waits for
// the answer, so what it touches is atomic.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Result = InstanceLock::Result;

// The helper program holding the lock, until killed.
class LockingProcess {
public:
    // Returns once the helper has reported or ended, so Locked() is final afterwards. If the pipe
    // or the start fails, the object stays unlocked with no process, and Kill does nothing.
    explicit LockingProcess(const std::string& dataDir, const char* mode = nullptr) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {LEXMORA_INSTANCE_LOCK_HELPER, dataDir};
        if (mode) args.push_back(mode);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so the optional mode has to be added before
        // this loop: a growing vector may move its strings.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and leaves the process id unspecified on failure,
        // hence the reset to -1 that the read below and Kill test for.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's write end is closed by now, so a helper that exits without a word gives a
        // read of 0 bytes instead of blocking. One byte of the buffer stays zero to end the
        // string.
        char line[16] = {};
        locked_ = pid_ > 0 && ::read(out[0], line, sizeof line - 1) > 0 && std::string(line) == "locked\n";
        ::close(out[0]);
    }
    ~LockingProcess() { Kill(); }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    bool Locked() const { return locked_; }
    // Waits for the process after the signal, so its descriptors are closed when this returns and
    // a test may try the lock at once. A second call, such as the destructor's after a test's own,
    // finds -1 and does nothing.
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
    InstanceLock first;
    ASSERT_EQ(first.Acquire(data.Path().string()), Result::Acquired);
    InstanceLock second;
    EXPECT_EQ(second.Acquire(data.Path().string()), Result::HeldByOther);
    EXPECT_FALSE(second.IsHeld());

    // The refused object is used again on purpose: a refusal must leave it able to take another
    // lock.
    testsupport::TempDir otherData;
    EXPECT_EQ(second.Acquire(otherData.Path().string()), Result::Acquired) << "another data folder is free";
}

TEST(InstanceLock, AReleasedLockCanBeTakenAgain) {
    testsupport::TempDir data;
    InstanceLock first;
    ASSERT_EQ(first.Acquire(data.Path().string()), Result::Acquired);
    // Released while the object still exists, so the lock cannot depend on the destructor to go.
    first.Release();
    InstanceLock second;
    EXPECT_EQ(second.Acquire(data.Path().string()), Result::Acquired);
}

TEST(InstanceLock, AKilledCopyDoesNotBlockTheNextStart) {
    testsupport::TempDir data;
    LockingProcess running(data.Path().string());
    ASSERT_TRUE(running.Locked());
    InstanceLock next;
    // Shows that the lock really blocks while the helper lives; otherwise the success after the
    // kill would prove nothing.
    EXPECT_EQ(next.Acquire(data.Path().string()), Result::HeldByOther);
    running.Kill();
    EXPECT_EQ(next.Acquire(data.Path().string()), Result::Acquired) << "the lock file stays, the lock does not";
}

TEST(InstanceLock, AProgramStartedByTheCopyDoesNotKeepTheLock) {
    testsupport::TempDir data;
    LockingProcess running(data.Path().string(), "spawn");
    ASSERT_TRUE(running.Locked());
    running.Kill();  // its child sleeps on
    InstanceLock next;
    // The sleeping child lasts 30 seconds and so outlives the helper. Had it inherited the lock,
    // this would be HeldByOther.
    EXPECT_EQ(next.Acquire(data.Path().string()), Result::Acquired);
}

TEST(InstanceLock, ACopyThatIsEndingIsWaitedFor) {
    testsupport::TempDir data;
    LockingProcess ending(data.Path().string());
    ASSERT_TRUE(ending.Locked());
    std::thread killer([&] {
        std::this_thread::sleep_for(300ms);
        ending.Kill();
    });
    InstanceLock next;
    // The kill comes after 300 ms and the limit is 10 seconds, so Acquire has to keep trying past
    // the first refusal. EXPECT lets the test go on to the join; leaving with the thread unjoined
    // would end the program.
    EXPECT_EQ(next.Acquire(data.Path().string(), 10s), Result::Acquired);
    // Joined before `ending` is destroyed, because its destructor calls Kill too and pid_ has no
    // guard against two threads.
    killer.join();
}

TEST(InstanceLock, AnUnwritableDataFolderFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    testsupport::TempDir data;
    ::chmod(data.Path().c_str(), 0500);
    InstanceLock lock;
    // Mode 0500 allows reading the folder but not creating a file in it. The result must be told
    // apart from HeldByOther. EXPECT carries on, so the mode is put back even when this fails.
    EXPECT_EQ(lock.Acquire(data.Path().string()), Result::Failed);
    ::chmod(data.Path().c_str(), 0700);
}

// ---- Activating the copy that runs ----

constexpr auto kAnswerLimit = 1s;

std::string SocketOf(const testsupport::TempDir& data) {
    return data.File(ActivationListener::kFileName);
}

// Connects to the socket as any local program may and sends the bytes; what
// came back before the other end closed.
std::string RawExchange(const std::string& socketPath, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never written, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // After three seconds without data recv fails and the loop ends, so an end that neither
        // answers nor closes cannot hang the test. Silence, a close and a failed connect all give
        // an empty string.
        timeval wait{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[64];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    }
    ::close(fd);
    return answer;
}

class InstanceActivation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lock.Acquire(data.Path().string()), Result::Acquired);
        // Counts before it answers, so a request that the window does not take is counted as well.
        ASSERT_TRUE(lock.AnswerActivation([this] {
            ++activations;
            return windowTakesIt.load();
        }));
    }

    testsupport::TempDir data;
    InstanceLock lock;
    std::atomic<int> activations{0};
    std::atomic<bool> windowTakesIt{true};
};

TEST_F(InstanceActivation, ALaterCopyActivatesTheOneThatRuns) {
    InstanceLock later;
    ASSERT_EQ(later.Acquire(data.Path().string()), Result::HeldByOther);
    EXPECT_TRUE(AskRunningCopyToActivate(data.Path().string(), kAnswerLimit));
    EXPECT_EQ(activations, 1);

    windowTakesIt = false;  // no window to show (between the login and the main window)
    EXPECT_FALSE(AskRunningCopyToActivate(data.Path().string(), kAnswerLimit)) << "no answer: the later copy says so";
    // The count rose although the request failed: it did reach the callback, and only the answer
    // was withheld.
    EXPECT_EQ(activations, 2);
}

TEST_F(InstanceActivation, TheSocketIsTheOwnersOnlyAndGoesWithTheLock) {
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link to a socket would not pass the type
    // check below.
    ASSERT_EQ(::lstat(SocketOf(data).c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, ::geteuid());

    lock.Release();
    EXPECT_FALSE(std::filesystem::exists(SocketOf(data)));
    EXPECT_FALSE(AskRunningCopyToActivate(data.Path().string(), 200ms)) << "nobody answers";
}

// Only the one request, whole and alone, activates; the listener goes on
// answering afterwards.
TEST_F(InstanceActivation, AnythingButTheRequestIsDroppedUnanswered) {
    // Near misses of the request: silence, no line end, capitals, the request twice, another word,
    // and 4096 bytes without a line end. The doubled one begins with a valid request and still
    // must not activate.
    for (const std::string& bytes :
         {std::string(), std::string("activate"), std::string("ACTIVATE\n"), std::string("activate\nactivate\n"),
          std::string("show\n"), std::string(4096, 'a')}) {
        SCOPED_TRACE(bytes.substr(0, 20));
        EXPECT_EQ(RawExchange(SocketOf(data), bytes), "");
    }
    EXPECT_EQ(activations, 0);
    // Shows that the empty answers above came from a live listener. This exchange and the next
    // request make the two activations.
    EXPECT_EQ(RawExchange(SocketOf(data), "activate\n"), "ok\n");
    EXPECT_TRUE(AskRunningCopyToActivate(data.Path().string(), kAnswerLimit));
    EXPECT_EQ(activations, 2);
}

// Even where the socket file could be reached, a process of another user is
// turned away. The child makes only system calls: the parent has threads.
TEST_F(InstanceActivation, AnotherUsersProcessIsTurnedAway) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
    ::chmod(data.Path().c_str(), 0755);
    ::chmod(SocketOf(data).c_str(), 0666);
    // Filled in before the fork, because building the path allocates memory, which the child must
    // not do.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SocketOf(data).c_str(), sizeof address.sun_path - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since after giving up root the process could no longer change it.
        // The exit codes tell the outcomes apart: 2 no change of user, 3 no connection, 1 an
        // answer, 0 connected but unanswered.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        ::send(fd, "activate\n", 9, MSG_NOSIGNAL);
        char answer[4];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "connected, and no answer for another user";
    EXPECT_EQ(activations, 0);
}

TEST(InstanceActivationStale, AKilledCopysSocketDoesNotStopTheNextStart) {
    testsupport::TempDir data;
    {
        // In this mode the helper starts answering before it prints "locked", so the request below
        // cannot come too early.
        LockingProcess running(data.Path().string(), "listen");
        ASSERT_TRUE(running.Locked());
        EXPECT_TRUE(AskRunningCopyToActivate(data.Path().string(), kAnswerLimit)) << "the running copy answers";
        running.Kill();
    }
    // Makes sure that the next start really meets a leftover file. Binding a socket to a path that
    // exists fails, so AnswerActivation has to get past it.
    ASSERT_TRUE(std::filesystem::exists(SocketOf(data))) << "a killed copy leaves its socket behind";
    EXPECT_FALSE(AskRunningCopyToActivate(data.Path().string(), 200ms)) << "nobody answers there";

    InstanceLock next;
    ASSERT_EQ(next.Acquire(data.Path().string()), Result::Acquired);
    std::atomic<int> activations{0};
    ASSERT_TRUE(next.AnswerActivation([&] { return ++activations > 0; }));
    EXPECT_TRUE(AskRunningCopyToActivate(data.Path().string(), kAnswerLimit));
    EXPECT_EQ(activations, 1);
}

// A data folder deeper than a socket address can name is answered all the same.
TEST(InstanceActivationStale, ALongDataFolderPathWorks) {
    testsupport::TempDir base;
    // The two names and their slashes alone make 122 characters, more than the 108 bytes of a
    // socket address on Linux. The test does not create these folders, so Acquire has to.
    const std::string deep = (base.Path() / std::string(60, 'd') / std::string(60, 'e')).string();
    ASSERT_GT(deep.size(), sizeof(sockaddr_un::sun_path));
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(deep), Result::Acquired);
    ASSERT_TRUE(lock.AnswerActivation([] { return true; }));
    EXPECT_TRUE(AskRunningCopyToActivate(deep, kAnswerLimit));
}

}  // namespace
