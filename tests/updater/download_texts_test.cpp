// The progress display's texts and the judgement of a finished download.

#include <gtest/gtest.h>

#include "updater/DownloadTexts.h"

namespace {

using updater::DownloadOutcome;

// A begun Kb counts as a whole one: 1024 bytes show 1 and 1025 show 2. For 0 bytes the received
// and speed texts show 0, but the two size texts say unknown, because a length of 0 stands for
// none given. The last row is beyond 32 bits.
TEST(DownloadTextsTest, SizesAreTheCeilingInKb) {
    struct Case {
        std::uint64_t bytes;
        std::string received, promised, size, speed;
    };
    const Case cases[] = {
        {0, "0Kb", "未知", "未知", "0Kb/秒"},
        {1, "1Kb", "1Kb", "1 Kb", "1Kb/秒"},
        {1024, "1Kb", "1Kb", "1 Kb", "1Kb/秒"},
        {1025, "2Kb", "2Kb", "2 Kb", "2Kb/秒"},
        {1500, "2Kb", "2Kb", "2 Kb", "2Kb/秒"},
        {5ull << 32, "20971520Kb", "20971520Kb", "20971520 Kb", "20971520Kb/秒"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(updater::ReceivedText(c.bytes), c.received) << c.bytes;
        EXPECT_EQ(updater::PromisedSizeText(c.bytes), c.promised) << c.bytes;
        EXPECT_EQ(updater::FileSizeText(c.bytes), c.size) << c.bytes;
        EXPECT_EQ(updater::SpeedText(c.bytes), c.speed) << c.bytes;
    }
}

// 1000 of 2048 is 48.8 percent and shows 48; 2047 of 2048 stays at 99, so 100 appears only when
// all bytes are there. A length of 0 gives 0 instead of a division by zero. In the last row,
// received times 100 would not fit in 64 bits.
TEST(DownloadTextsTest, PercentIsTruncatedAndNeverAbove100) {
    struct Case {
        std::uint64_t received, length;
        int percent;
    };
    const Case cases[] = {
        {1000, 2048, 48},
        {0, 2048, 0},
        {2047, 2048, 99},
        {2048, 2048, 100},
        {3000, 2048, 100},
        {5, 0, 0},
        {UINT64_MAX - 1, UINT64_MAX, 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(updater::PercentOf(c.received, c.length), c.percent) << c.received << "/" << c.length;
    }
    EXPECT_EQ(updater::PercentText(48), "48%");
}

// Arguments are the start and the present time in ms. A begun second counts: 1200 ms show 2.
TEST(DownloadTextsTest, TheFirstSecondShowsOne) {
    EXPECT_EQ(updater::ShownSeconds(1000, 1000), 1);
    EXPECT_EQ(updater::ShownSeconds(1000, 1600), 1);
    EXPECT_EQ(updater::ShownSeconds(1000, 1999), 1);
    EXPECT_EQ(updater::ShownSeconds(1000, 2200), 2);
    EXPECT_EQ(updater::ShownSeconds(1000, 500), 1);  // a clock that went back
    EXPECT_EQ(updater::SecondsText(2), "2秒");
}

// With a known length the received bytes must match it: 1600 of 1500 fails despite a clean read.
// With length 0 the clean read alone decides.
TEST(DownloadTextsTest, TheResultFollowsTheStatusAndTheBytes) {
    struct Case {
        DownloadOutcome outcome;
        std::string text;
        bool success;
    };
    // The last number of each outcome is the start position: a 200 to a request from byte 10 still
    // succeeds, with a note that the range was ignored, while a 206 needs none.
    const Case cases[] = {
        {{200, 1500, 1500, true, 0}, "当前文件下载成功", true},
        {{206, 1500, 1500, true, 0}, "当前文件下载成功", true},
        {{200, 1500, 1000, false, 0}, "当前文件下载失败", false},
        {{200, 1500, 1600, true, 0}, "当前文件下载失败", false},
        {{200, 0, 700, true, 0}, "当前文件下载成功", true},
        {{200, 0, 0, true, 0}, "当前文件下载成功", true},
        {{200, 0, 700, false, 0}, "当前文件下载失败", false},
        {{200, 1500, 1500, true, 10}, "当前文件下载成功 ( not support range )", true},
        {{206, 1500, 1500, true, 10}, "当前文件下载成功", true},
        {{403, 0, 0, true, 0}, "403 error : Forbidden", false},
        {{404, 9, 9, true, 0}, "404 error : Not Found", false},
        {{407, 0, 0, true, 0}, "407 error : Proxy Authentication Required", false},
        {{302, 5, 5, true, 0}, "Download Error, status code : 302", false},
        {{500, 4, 4, true, 0}, "Download Error, status code : 500", false},
    };
    for (const Case& c : cases) {
        const auto judgement = updater::JudgeDownload(c.outcome);
        EXPECT_EQ(judgement.text, c.text) << c.outcome.status;
        EXPECT_EQ(judgement.success, c.success) << c.outcome.status;
    }
}

}  // namespace
