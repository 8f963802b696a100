#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/ProgramRestart.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/service_fixture.h"

namespace {

namespace fs = std::filesystem;

class ProgramRestartTest : public ::testing::Test {
protected:
    ProgramRestartTest()
        : folder_(lexmora_test::TestService::NewFolder()),
          record_(folder_ / "arguments.txt"),
          env_("LEXMORA_RESTART_RECORD", record_.string()) {
        app::SetRestartProgram(LEXMORA_RESTART_HELPER);
    }
    ~ProgramRestartTest() override {
        app::SetRestartProgram({});
        app::CancelRestartRequest();
        fs::remove_all(folder_);
    }

    // What the started program wrote, once it has written it.
    std::string Recorded() {
        for (int i = 0; i < 500 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(record_) ? testsupport::ReadFile(record_) : "(nothing started)";
    }

    fs::path folder_;
    fs::path record_;
    testsupport::ScopedEnv env_;
};

TEST_F(ProgramRestartTest, NothingStartsWithoutASwitchOfUsers) {
    EXPECT_FALSE(app::LaunchRequestedRestart());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record_));
}

// The new copy gets the one argument "false", and the request is used up.
TEST_F(ProgramRestartTest, TheNewCopyStartsWithFalse) {
    app::RequestRestart();
    EXPECT_TRUE(app::IsRestartRequested());
    EXPECT_TRUE(app::LaunchRequestedRestart());
    EXPECT_EQ(Recorded(), "false\n");
    EXPECT_FALSE(app::IsRestartRequested());
    EXPECT_FALSE(app::LaunchRequestedRestart());
}

// The old copy's databases, sockets and locks stay its own: the new copy
// holds its standard three and whatever it opens itself, whether or not a
// descriptor of ours was opened close-on-exec.
TEST_F(ProgramRestartTest, TheNewCopyGetsNoneOfTheOldCopysDescriptors) {
    const fs::path descriptors = folder_ / "descriptors.txt";
    const testsupport::ScopedEnv listed("LEXMORA_RESTART_DESCRIPTORS", descriptors.string());
    const int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    const int inherited = ::fcntl(null, F_DUPFD, 50);  // not close-on-exec
    ::close(null);
    app::RequestRestart();
    ASSERT_TRUE(app::LaunchRequestedRestart());
    EXPECT_EQ(Recorded(), "false\n");
    const std::string held = testsupport::ReadFile(descriptors);
    EXPECT_EQ(("\n" + held).find("\n" + std::to_string(inherited) + "\n"), std::string::npos) << held;
    ::close(inherited);
}

TEST_F(ProgramRestartTest, AProgramThatCannotStart) {
    app::SetRestartProgram((folder_ / "no-such-program").string());
    app::RequestRestart();
    EXPECT_FALSE(app::LaunchRequestedRestart());
}

}  // namespace
