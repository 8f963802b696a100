// The one way the programs start another: what reaches the child (its
// arguments untouched, one handed descriptor and none other of ours, its
// signals as a fresh program has them) and what each caller asks for (a
// lookup in PATH, no terminal input, a session of its own that leaves no
// zombie). The children are small shell scripts that write down what they see.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "data/app/ProgramStart.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramStartTest : public ::testing::Test {
protected:
    // A script in the test's folder. What it writes to "$seen" appears at
    // once and whole as "seen" beside it, when the script ends.
    std::string Script(const std::string& name, const std::string& body) {
        const fs::path path = dir_.Path() / name;
        const std::string part = Seen().string() + ".part";
        testsupport::WriteFile(path,
                               "#!/bin/sh\nseen='" + part + "'\n" + body + "mv \"$seen\" '" + Seen().string() + "'\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    fs::path Seen() const { return dir_.Path() / "seen"; }

    // What the child wrote, once it has ended.
    std::string WaitForSeen() const {
        WaitUntil([&] { return fs::exists(Seen()); });
        return testsupport::ReadFile(Seen());
    }

    static bool WaitUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 2000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return condition();
    }

    testsupport::TempDir dir_{"lexmora-start"};
};

TEST_F(ProgramStartTest, ArgumentsReachTheProgramUntouched) {
    const fs::path target = dir_.Path() / "a b; rm -rf x $(echo y) 'q'";
    ASSERT_TRUE(StartProgram("/usr/bin/touch", {target.string()}));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(target); }));
}

TEST_F(ProgramStartTest, AProgramThatCannotStartSaysWhy) {
    const ProgramStart missing = StartProgram("/nonexistent/updater", {});
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, ENOENT);
    testsupport::WriteFile(dir_.Path() / "text", "#!/bin/sh\n");
    const ProgramStart notRunnable = StartProgram((dir_.Path() / "text").string(), {});
    EXPECT_FALSE(notRunnable);
    EXPECT_EQ(notRunnable.error, EACCES);
}

// The child gets the one descriptor handed over, as its 3, and none other of ours.
TEST_F(ProgramStartTest, AHandedDescriptorIsTheChildsThreeAndTheOnlyOneOfOurs) {
    const std::string script = Script(
        "child", "read line <&3\necho \"$line $LEXMORA_TEST_ENTRY\" > \"$seen\"\nls /proc/$$/fd >> \"$seen\"\n");
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(::write(fds[1], "handed\n", 7), 7);
    // Not close-on-exec, and far above the shell's own: still not the child's.
    const int null = ::open("/dev/null", O_RDONLY);
    const int unrelated = ::fcntl(null, F_DUPFD, 100);
    ::close(null);
    ChildSetup child;
    child.handedDescriptor = fds[0];
    child.environment = {"LEXMORA_TEST_ENTRY=given"};
    ASSERT_TRUE(StartProgram(script, {}, child));
    const std::string text = WaitForSeen();
    EXPECT_EQ(text.substr(0, text.find('\n')), "handed given");
    EXPECT_NE(text.find("\n3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n" + std::to_string(unrelated) + "\n"), std::string::npos) << text;
    ::close(unrelated);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A signal this thread blocks stays ours; one the program ignores is the
// child's again (a child that ignored SIGPIPE would write on into a closed pipe).
TEST_F(ProgramStartTest, TheChildsSignalsAreAsAFreshProgramHasThem) {
    const std::string script = Script("signals", "grep -E '^Sig(Blk|Ign):' /proc/$$/status > \"$seen\"\n");
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    const auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
    const ProgramStart start = StartProgram(script, {});
    ::signal(SIGPIPE, oldPipe);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(start);
    const std::string text = WaitForSeen();
    auto mask = [&](const std::string& field) {
        const std::size_t at = text.find(field + ":");
        return at == std::string::npos ? ~0ULL : std::stoull(text.substr(at + field.size() + 1), nullptr, 16);
    };
    auto bit = [](int signal) { return 1ULL << (signal - 1); };
    EXPECT_EQ(mask("SigBlk") & bit(SIGUSR1), 0u) << text;
    EXPECT_EQ(mask("SigIgn") & bit(SIGPIPE), 0u) << text;
}

TEST_F(ProgramStartTest, ABareNameIsLookedUpInPathOnlyWhenAsked) {
    Script("lexmora-standin", "echo started > \"$seen\"\n");
    const testsupport::ScopedEnv path("PATH", dir_.Path().string() + ":/usr/bin:/bin");
    const ProgramStart unsearched = StartProgram("lexmora-standin", {});
    EXPECT_FALSE(unsearched);
    EXPECT_EQ(unsearched.error, ENOENT);
    ChildSetup searched;
    searched.searchPath = true;
    ASSERT_TRUE(StartProgram("lexmora-standin", {}, searched));
    EXPECT_EQ(WaitForSeen(), "started\n");
}

TEST_F(ProgramStartTest, WithoutInputTheChildReadsNull) {
    const std::string script = Script("input", "readlink /proc/$$/fd/0 > \"$seen\"\n");
    ChildSetup child;
    child.noInput = true;
    ASSERT_TRUE(StartProgram(script, {}, child));
    EXPECT_EQ(WaitForSeen(), "/dev/null\n");
}

// A detached child leads a session of its own and is collected by us once
// it ends; any other stays in ours and is the caller's child to wait for.
TEST_F(ProgramStartTest, ADetachedChildHasItsOwnSessionAndLeavesNoZombie) {
    const std::string script = Script("session", "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > \"$seen\"\n");
    for (const bool detached : {true, false}) {
        SCOPED_TRACE(detached ? "detached" : "not detached");
        fs::remove(Seen());
        ChildSetup child;
        child.detached = detached;
        const ProgramStart start = StartProgram(script, {}, child);
        ASSERT_TRUE(start);
        const std::string pid = std::to_string(start.pid);
        const std::string seen = WaitForSeen();
        if (detached) {
            EXPECT_EQ(seen, pid + " " + pid + "\n") << "the child is its session's leader";
            EXPECT_TRUE(WaitUntil([&] { return !fs::exists("/proc/" + pid); })) << "collected once it ended";
        } else {
            EXPECT_EQ(seen, pid + " " + std::to_string(::getsid(0)) + "\n") << "in our session";
            int status = 0;
            EXPECT_EQ(::waitpid(start.pid, &status, 0), start.pid) << "still ours to wait for";
        }
    }
}

}  // namespace
