#include "app/ProgramRestart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
        shell::SetRestartProgram(LEXMORA_RESTART_HELPER);
    }
    ~ProgramRestartTest() override {
        shell::SetRestartProgram({});
        shell::CancelRestartRequest();
        fs::remove_all(folder_);
    }

    // What the started program wrote, once it has written it.
    std::string Recorded() {
        for (int i = 0; i < 500 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(record_) ? testsupport::ReadFile(record_) : "(nothing started)";
    }

    fs::path folder_;
    fs::path record_;
    testsupport::ScopedEnv env_;
};

TEST_F(ProgramRestartTest, NothingStartsWithoutASwitchOfUsers) {
    EXPECT_FALSE(shell::LaunchRequestedRestart());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record_));
}

// The new copy gets the one argument "false", and the request is used up.
TEST_F(ProgramRestartTest, TheNewCopyStartsWithFalse) {
    shell::RequestRestart();
    EXPECT_TRUE(shell::IsRestartRequested());
    EXPECT_TRUE(shell::LaunchRequestedRestart());
    EXPECT_EQ(Recorded(), "false\n");
    EXPECT_FALSE(shell::IsRestartRequested());
    EXPECT_FALSE(shell::LaunchRequestedRestart());
}

TEST_F(ProgramRestartTest, AProgramThatCannotStart) {
    shell::SetRestartProgram((folder_ / "no-such-program").string());
    shell::RequestRestart();
    EXPECT_FALSE(shell::LaunchRequestedRestart());
}

}  // namespace
