// The update button: a pause while files download, a restart while the
// list is fetched, and the races between the button and the threads, run
// many times.

#include <random>

#include "tests/updater/updater_fixture.h"

namespace updater_test {
namespace {

class UpdatePauseTest : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        Publish("one.dat", std::string(40000, '1'));
        Publish("two.dat", std::string(40000, '2'));
        Publish("three.dat", std::string(40000, '3'));
        PublishList({"one.dat", "two.dat", "three.dat"});
        // The dialog stays after an installation, so the button can go on.
        MainProgramRunning();
    }

    bool Installed() const {
        return testsupport::ReadFile(folders_.program / "three.dat") == std::string(40000, '3') &&
               testsupport::ReadFile(folders_.program / "one.dat") == std::string(40000, '1');
    }

    // Runs a number of loop steps (each one piece of work, or a wait of at
    // most a few milliseconds), recording the most tasks the kit ever held.
    void RunSteps(int steps) {
        int done = 0;
        loop_->RunUntil(
            [&] {
                maxTasks_ = std::max(maxTasks_, dialog_->TaskCount());
                return ++done >= steps;
            },
            10s);
    }

    bool Settle() {
        return RunUntil([this] {
            maxTasks_ = std::max(maxTasks_, dialog_->TaskCount());
            return !dialog_->HasRunningThreads() && dialog_->TaskCount() == 0;
        });
    }

    std::size_t maxTasks_ = 0;
};

TEST_F(UpdatePauseTest, APauseDuringAFileEndsItsTaskAndInstallsNothing) {
    server_.HoldAfter("/kestrana/two.dat", 100);
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return FileRequests() == 2; }));
    Click();
    EXPECT_EQ(Status(), "停止更新");
    EXPECT_EQ(Button(), "更新");
    EXPECT_EQ(dialog_->TaskCount(), 0u);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_.Title(), "停止更新");
    EXPECT_EQ(dialog_->InstallationsBegun(), 0);
    EXPECT_EQ(FileRequests(), 2u);  // three.dat was never started
    EXPECT_EQ(FilesBelow(folders_.program), std::vector<std::string>{"Lexmora"});
    EXPECT_EQ(FilesBelow(folders_.download), std::vector<std::string>{}) << "the paused file's part is gone";
    server_.Release("/kestrana/two.dat");

    // Pressed again: the whole check starts over, list first.
    Click();
    EXPECT_EQ(view_.Title(), "Quorvel自动更新") << "no longer paused";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ListRequests(), 2u);
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    EXPECT_EQ(view_.Title(), "Quorvel自动更新");
    EXPECT_TRUE(Installed());
}

TEST_F(UpdatePauseTest, APauseOnTheLastFileNeverInstalls) {
    server_.HoldAfter("/kestrana/three.dat", 100);
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return FileRequests() == 3; }));
    Click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialog_->InstallationsBegun(), 0);
    EXPECT_EQ(view_.Title(), "停止更新");
    EXPECT_EQ(FilesBelow(folders_.program), std::vector<std::string>{"Lexmora"});
    server_.Release("/kestrana/three.dat");
}

TEST_F(UpdatePauseTest, TheButtonDuringTheFirstListFetchRestartsTheCheck) {
    server_.HoldAfter(service::kUpdateListPath, 0);
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return ListRequests() == 1; }));
    Click();  // stop flag still 1: a new check, not a pause
    EXPECT_EQ(Button(), "暂停");
    ASSERT_TRUE(RunUntil([this] { return ListRequests() == 2; }));
    server_.Release(service::kUpdateListPath);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialog_->PassesStarted(), 1);
    EXPECT_EQ(dialog_->InstallationsBegun(), 1);
    EXPECT_EQ(FileRequests(), 3u);
    EXPECT_TRUE(Installed());
}

TEST_F(UpdatePauseTest, AfterAPassTheButtonDuringTheListFetchIsAPause) {
    StartDialog();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Installed());
    server_.HoldAfter(service::kUpdateListPath, 0);
    Click();  // a new check, with the stop flag 0 since the pass ran to its end
    ASSERT_TRUE(RunUntil([this] { return ListRequests() == 2; }));
    Click();
    EXPECT_EQ(Status(), "停止更新");
    EXPECT_EQ(Button(), "更新");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialog_->PassesStarted(), 1);
    server_.Release(service::kUpdateListPath);
}

TEST_F(UpdatePauseTest, TheButtonIsDisabledAndIgnoredDuringTheInstallationAndACloseWaitsForIt) {
    // A big file makes the installation's digest checks take a while.
    Publish("big.dat", std::string(64u << 20, 'b'));
    PublishList({"one.dat", "big.dat"});
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return dialog_->InstallationsBegun() == 1; }));
    EXPECT_FALSE(view_.IsEnabled(updater::kIdUpdateButton));
    Click();
    dialog_->OnClose();
    EXPECT_FALSE(dialog_->IsClosed());
    ASSERT_TRUE(RunUntil([this] { return dialog_->IsClosed(); }, 60s));
    EXPECT_EQ(ListRequests(), 1u);
    EXPECT_EQ(fs::file_size(folders_.program / "big.dat"), 64u << 20);
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
}

// A pause at a random moment of the check: whatever the moment, a pause that
// took effect is never followed by an installation, and the kit never runs
// two downloads at once.
TEST_F(UpdatePauseTest, APauseAtAnyMomentNeverLetsAnInstallationFollow) {
    std::mt19937 random(20240518);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(folders_.staging);
        fs::remove_all(folders_.program / "one.dat");
        fs::remove_all(folders_.program / "two.dat");
        fs::remove_all(folders_.program / "three.dat");
        StartDialog();
        RunSteps(std::uniform_int_distribution<int>(1, 40)(random));
        const bool couldPause = Button() == "暂停" && view_.IsEnabled(updater::kIdUpdateButton) &&
                                dialog_->PassesStarted() == 1;
        const int installationsBefore = dialog_->InstallationsBegun();
        Click();
        const bool paused = Status() == "停止更新";
        ASSERT_TRUE(Settle());
        if (paused) {
            EXPECT_EQ(dialog_->InstallationsBegun(), installationsBefore);
            if (installationsBefore == 0) {
                EXPECT_FALSE(fs::exists(folders_.program / "three.dat"));
            }
        } else {
            // Ignored during an installation, or a new check that runs to its end.
            EXPECT_LE(dialog_->InstallationsBegun(), installationsBefore + 1);
        }
        if (couldPause) {
            EXPECT_TRUE(paused);
        }
        EXPECT_LE(maxTasks_, 1u);
    }
}

// Restarts at random moments: one list is never read twice and two passes
// never run at once; the check that is left runs to a full installation.
TEST_F(UpdatePauseTest, RestartsAtAnyMomentNeverRunTwoPasses) {
    std::mt19937 random(7);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(folders_.staging);
        for (const char* name : {"one.dat", "two.dat", "three.dat"}) fs::remove_all(folders_.program / name);
        StartDialog();
        for (int press = 0; press < 4; ++press) {
            RunSteps(std::uniform_int_distribution<int>(1, 25)(random));
            if (Button() == "更新" && view_.IsEnabled(updater::kIdUpdateButton)) Click();  // a new check
            if (Button() == "暂停" && dialog_->PassesStarted() == 0) Click();              // restart the list
        }
        ASSERT_TRUE(Settle());
        if (Button() == "更新" && Status() == "停止更新") {
            Click();
            ASSERT_TRUE(Settle());
        }
        EXPECT_LE(maxTasks_, 1u);
        EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
        EXPECT_TRUE(Installed());
    }
}

}  // namespace
}  // namespace updater_test
