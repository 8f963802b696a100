// One download as the dialog shows it: the result of each kind of reply,
// the size and received texts, and the progress display on its ticks.

#include <gmock/gmock.h>

#include "platform/Clock.h"
#include "tests/updater/updater_fixture.h"

namespace updater_test {
namespace {

using updater::kIdPercent;
using updater::kIdReceived;
using updater::kIdSize;
using updater::kIdTime;

struct ResultCase {
    const char* name;
    std::function<void(service::UpdateServer&)> play;  // the reply for /kestrana/file.dat
    const char* status;
    bool staged;
};

class DownloadResultTest : public UpdaterTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(DownloadResultTest, ShowsItsTextAndStagesOnlyAGoodFile) {
    Publish("file.dat", std::string(1500, 'f'));
    Publish("other.dat", "the redirect's target");
    PublishList({"file.dat"});
    GetParam().play(server_);
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_TRUE(view_.EverShowedStatus(GetParam().status)) << Status();
    // A good file is staged, then installed; a bad one goes nowhere.
    EXPECT_FALSE(fs::exists(folders_.staging / "file.dat"));
    EXPECT_EQ(fs::exists(folders_.program / "file.dat"), GetParam().staged);
    // Never a redirect followed.
    EXPECT_TRUE(server_.RequestsTo("/kestrana/other.dat").empty());
}

const ResultCase kResults[] = {
    {"Complete", [](service::UpdateServer&) {}, "当前文件下载成功", true},
    {"ShortBody", [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Truncate()); },
     "当前文件下载失败", false},
    {"Redirect", [](service::UpdateServer& s) { s.SetRedirect("/kestrana/file.dat", 302, "/kestrana/other.dat"); },
     "Download Error, status code : 302", false},
    {"Forbidden", [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Answer(403, "no")); },
     "403 error : Forbidden", false},
    {"NotFound", [](service::UpdateServer& s) { std::filesystem::remove(s.Folder() / "kestrana/file.dat"); },
     "404 error : Not Found", false},
    {"ProxyAuthentication",
     [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Answer(407, "who")); },
     "407 error : Proxy Authentication Required", false},
    {"ServerError",
     [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Answer(500, "oops")); },
     "Download Error, status code : 500", false},
    {"NoReply", [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Drop()); },
     "连接服务器失败", false},
};

INSTANTIATE_TEST_SUITE_P(Replies, DownloadResultTest, ::testing::ValuesIn(kResults),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UpdaterTest, ACompleteFileShowsItsSizeAndReceivedBytesInKb) {
    Publish("file.dat", std::string(1500, 'f'));
    PublishList({"file.dat"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(view_.Text(kIdSize), "2 Kb");
    EXPECT_EQ(view_.Text(kIdReceived), "2Kb");
    EXPECT_EQ(view_.Text(kIdPercent), "100%");
    EXPECT_TRUE(view_.EverShowedStatus("当前文件下载成功"));
}

TEST_F(UpdaterTest, AnEmptyFileIsASuccessOfUnknownSize) {
    Publish("empty.dat", "");
    PublishList({"empty.dat"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_TRUE(view_.EverShowedStatus("当前文件下载成功"));
    EXPECT_EQ(view_.Text(kIdSize), "未知");
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    EXPECT_TRUE(fs::exists(folders_.program / "empty.dat"));
}

// The list comes without a length (as a script's reply): success when the
// receive ended cleanly.
TEST_F(UpdaterTest, AListWithoutLengthIsAcceptedWhenItArrivedWhole) {
    Publish("a.dat", "a");
    PublishList({"a.dat"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
}

TEST_F(UpdaterTest, TheStartOfADownloadShowsItsFileAndZeroes) {
    Publish("lib/file.dat", std::string(5000, 'x'));
    PublishList({"lib/file.dat"});
    server_.HoldAfter("/kestrana/lib/file.dat", 0);
    StartDialog();
    ASSERT_TRUE(RunUntil([this] { return FileRequests() == 1 && view_.Text(kIdSize) == "5Kb"; }));
    EXPECT_EQ(view_.Text(updater::kIdFile), "file.dat");
    EXPECT_EQ(view_.Text(kIdPercent), "0%");
    EXPECT_EQ(view_.Text(kIdTime), "0秒");
    EXPECT_EQ(view_.Text(kIdReceived), "0kb");
    EXPECT_EQ(view_.Text(updater::kIdSpeed), "0kb/秒");
    EXPECT_EQ(Status(), "正在下载中...");
    server_.Release("/kestrana/lib/file.dat");
    ASSERT_TRUE(RunUntilSettled());
}

// Ticks run on the UI loop's clock: a fake one here, moved by the test.
class ProgressTickTest : public UpdaterTest {
protected:
    void Advance(std::int64_t ms) {
        clock_->AdvanceMs(ms);
        loop_->RunPending();
    }

    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock_{clock_};
};

TEST_F(ProgressTickTest, EachTickWritesTheBytesAndShowsTimePercentAndReceived) {
    Publish("file.dat", std::string(2048, 'p'));
    PublishList({"file.dat"});
    server_.HoldAfter("/kestrana/file.dat", 1000);
    StartDialog();
    const int fileTask = 2;  // the list was task 1
    ASSERT_TRUE(RunUntil([&] {
        const auto task = dialog_->FindTask(fileTask);
        return task && task->ReceivedBytes() == 1000;
    }));
    const fs::path temporary = folders_.download / "file.dat";
    EXPECT_EQ(fs::file_size(temporary), 0u);  // bytes wait in memory until a tick

    Advance(499);
    EXPECT_EQ(view_.Text(kIdTime), "0秒");
    Advance(101);  // 600 ms after the start
    EXPECT_EQ(view_.Text(kIdTime), "1秒");
    EXPECT_EQ(view_.Text(kIdPercent), "48%");
    EXPECT_EQ(view_.ProgressPos(), 48);
    EXPECT_EQ(view_.Text(kIdReceived), "1Kb");
    EXPECT_EQ(fs::file_size(temporary), 1000u);

    Advance(600);  // 1200 ms
    EXPECT_EQ(view_.Text(kIdTime), "2秒");
    EXPECT_EQ(fs::file_size(temporary), 1000u);

    // A tick of the list's monitor, posted before it was replaced, neither
    // stops the current monitor nor shows anything.
    platform::PostMessage(dialog_->Handle(), updater::WM_DOWNLOAD_PROGRESS, 1, 0);
    loop_->RunPending();
    Advance(900);  // 2100 ms
    EXPECT_EQ(view_.Text(kIdTime), "3秒");

    server_.Release("/kestrana/file.dat");
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(view_.Text(kIdPercent), "100%");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "file.dat"), std::string(2048, 'p'));
}

// The speed is worked out at every tick, not only when bytes come: a
// transfer that stalls shows 0 instead of its last figure.
TEST_F(ProgressTickTest, TheSpeedFallsToZeroWhileNothingComes) {
    Publish("file.dat", std::string(4096, 's'));
    PublishList({"file.dat"});
    server_.HoldAfter("/kestrana/file.dat", 1000);
    StartDialog();
    ASSERT_TRUE(RunUntil([&] {
        const auto task = dialog_->FindTask(2);
        return task && task->ReceivedBytes() == 1000;
    }));
    std::vector<std::string> shown;
    for (int tick = 0; tick < 4; ++tick) {
        Advance(500);
        shown.push_back(view_.Text(updater::kIdSpeed));
    }
    // 1000 bytes in the first half second, then nothing.
    EXPECT_EQ(shown, (std::vector<std::string>{"2Kb/秒", "1Kb/秒", "1Kb/秒", "0Kb/秒"}));
    server_.Release("/kestrana/file.dat");
    ASSERT_TRUE(RunUntilSettled());
}

TEST_F(ProgressTickTest, ATemporaryFileThatCannotBeWrittenEndsTheDownloadAsFailed) {
    Publish("file.dat", std::string(2048, 'p'));
    PublishList({"file.dat"});
    server_.HoldAfter("/kestrana/file.dat", 1000);
    StartDialog();
    ASSERT_TRUE(RunUntil([&] {
        const auto task = dialog_->FindTask(2);
        return task && task->ReceivedBytes() == 1000;
    }));
    // Where the file was, a folder: no write can reach it, as on a full disk.
    const fs::path temporary = folders_.download / "file.dat";
    fs::remove(temporary);
    fs::create_directories(temporary);
    Advance(500);
    // The pass goes on at once without the deleted task, so the next status
    // may already have replaced this one.
    EXPECT_THAT(view_.StatusHistory(), testing::Contains("当前文件下载失败"));
    EXPECT_EQ(dialog_->FindTask(2), nullptr);  // the running task is deleted
    server_.Release("/kestrana/file.dat");
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    EXPECT_FALSE(fs::exists(folders_.program / "file.dat"));
}

TEST_F(ProgressTickTest, WithoutALengthTheTicksShowNoPercent) {
    // The list is the reply without a length.
    Publish("a.dat", "a");
    PublishList({"a.dat"});
    server_.HoldAfter(service::kUpdateListPath, 10);
    StartDialog();
    ASSERT_TRUE(RunUntil([&] {
        const auto task = dialog_->FindTask(1);
        return task && task->ReceivedBytes() > 0;
    }));
    Advance(500);
    EXPECT_EQ(view_.Text(kIdPercent), "0%");
    EXPECT_EQ(view_.Text(kIdSize), "未知");
    EXPECT_EQ(view_.Text(kIdReceived), "1Kb");
    server_.Release(service::kUpdateListPath);
    ASSERT_TRUE(RunUntilSettled());
}

}  // namespace
}  // namespace updater_test
