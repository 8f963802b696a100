// An installation cut off half-way (a kill, a power failure) leaves its
// journal, the list it went by, in the staging folder: the next start
// finishes it from the staged files, without the network, and starts the
// main program; an installation that runs to its end leaves none.

#include <atomic>

#include "data/app/UpdateJournal.h"
#include "data/common/FileDescriptor.h"
#include "tests/updater/updater_fixture.h"
#include "updater/MainProgram.h"

namespace updater_test {
namespace {

class UpdateResumeTest : public UpdaterTest {
protected:
    fs::path Journal() const { return folders_.staging / kInstallJournalName; }

    // What a kill after the first of three moves leaves: the journal, a.dll
    // in its place, b.dll and the new main program still staged.
    void CutOffAfterTheFirstMove() {
        Publish("a.dll", "new a");
        Publish("b.dll", "new b");
        Publish("Lexmora", MainProgramBytes(kNewVersion, "#!/bin/sh\necho ran > '" + ran_.string() + "'\n"));
        const std::string list = Signed(ListBody({"a.dll", "b.dll", "Lexmora"}));
        testsupport::WriteFile(Journal(), list);
        testsupport::WriteFile(folders_.staging / "update.txt", list);
        testsupport::WriteFile(folders_.program / "a.dll", "new a");
        testsupport::WriteFile(folders_.program / "b.dll", "old b");
        testsupport::WriteFile(folders_.staging / "b.dll", "new b");
        fs::copy_file(serverFolder_ / "kestrana/Lexmora", folders_.staging / "Lexmora");
        fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));
        serverUrl_ = "http://127.0.0.1:" + std::to_string(UnusedPort());  // no network needed
    }

    fs::path ran_ = temp_.Path() / "new-main-ran";
};

TEST_F(UpdateResumeTest, ACutOffInstallationIsFinishedFromTheStagedFilesAndTheNewProgramStarts) {
    CutOffAfterTheFirstMove();
    StartDialog();
    EXPECT_EQ(Status(), "上次更新没有完成，正在继续安装...");
    EXPECT_FALSE(view_.IsEnabled(updater::kIdUpdateButton));
    ASSERT_TRUE(RunUntil([&] { return dialog_->IsClosed() && fs::exists(ran_); }));
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "a.dll"), "new a");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "b.dll"), "new b");
    EXPECT_EQ(updater::GetMainProgramVersion(folders_.program), kNewVersion);
    EXPECT_EQ(ModeOf(folders_.program / "Lexmora"), 0755u);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_FALSE(fs::exists(folders_.staging / "update.txt"));
    EXPECT_TRUE(server_.Requests().empty());
}

// Cut off after the main program itself was replaced: the list's version
// runs already, which a finish allows (a new check would not).
TEST_F(UpdateResumeTest, AMainProgramThatIsTheNewOneAlreadyIsNoHindrance) {
    CutOffAfterTheFirstMove();
    fs::rename(folders_.staging / "Lexmora", folders_.program / "Lexmora");
    fs::permissions(folders_.program / "Lexmora", static_cast<fs::perms>(0755));  // as its move left it
    StartDialog();
    ASSERT_TRUE(RunUntil([&] { return dialog_->IsClosed() && fs::exists(ran_); }));
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "b.dll"), "new b");
    EXPECT_FALSE(fs::exists(Journal()));
}

// A journal that cannot be what an installation of ours wrote is dropped;
// the dialog checks for updates as it always does.
TEST_F(UpdateResumeTest, AJournalNotSignedForThisProgramIsDroppedAndTheCheckRuns) {
    for (const std::string& journal : {std::string("a.dll|sha256=00 size=1\n"), Signed(ListBody({}), "1.1.0.0"),
                                       SignUpdateList("", kNewVersion, key_, "otherproduct")}) {
        testsupport::WriteFile(Journal(), journal);
        StartDialog();
        ASSERT_TRUE(RunUntilSettled());
        EXPECT_EQ(Status(), "Quorvel1.2.0.0为最新版本 ，无需更新") << journal;
        EXPECT_FALSE(fs::exists(Journal())) << journal;
    }
}

// A finish that cannot be done (a file is neither staged nor in place) says
// so and leaves no journal: the next start does not try again and again.
TEST_F(UpdateResumeTest, AFinishThatCannotBeDoneSaysSoAndIsNotTriedAgain) {
    CutOffAfterTheFirstMove();
    fs::remove(folders_.staging / "b.dll");
    MainProgramRunning();
    StartDialog();
    ASSERT_TRUE(
        RunUntil([this] { return !dialog_->HasRunningThreads() && Status() != "上次更新没有完成，正在继续安装..."; }));
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_TRUE(view_.IsEnabled(updater::kIdUpdateButton));
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "b.dll"), "old b");
}

// The journal is on the disk before the first file moves, and gone after
// the last step, whether the installation succeeded or not.
TEST_F(UpdateResumeTest, TheJournalLastsFromBeforeTheFirstMoveToTheEnd) {
    Publish("a.dll", "new a");
    Publish("data", "a file where a folder is");
    PublishList({"a.dll", "data"});
    fs::create_directories(folders_.program / "data/inner");
    MainProgramRunning();
    const fs::path staged = folders_.staging / "a.dll";
    std::atomic<int> journalAtMove{-1};
    const SyncObserver previous = SetSyncObserver([&](int fd) {
        std::error_code error;
        if (journalAtMove != -1 || fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error) != staged) return;
        journalAtMove = fs::exists(Journal()) &&
                        testsupport::ReadFile(Journal()) == testsupport::ReadFile(serverFolder_ / "update.txt");
    });
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    SetSyncObserver(previous);
    EXPECT_EQ(Status(), "部分文件安装失败，此次自动更新失败！");
    EXPECT_EQ(journalAtMove, 1) << "the journal holds the list while a.dll moves";
    EXPECT_FALSE(fs::exists(Journal()));
}

}  // namespace
}  // namespace updater_test
