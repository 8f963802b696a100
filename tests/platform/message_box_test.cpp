#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "tests/common/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using platform::LRESULT;
using platform::MessageBoxRequest;
using platform::Param;

constexpr unsigned WM_PROGRESSINFO = 0x7FA;

using testsupport::Watchdog;

class StatusWindow : public platform::MessageWindow {
public:
    LRESULT OnMessage(unsigned msg, const Param& w, const Param&) override {
        if (msg == WM_PROGRESSINFO) texts.push_back(w.Text());
        return 1;
    }
    std::vector<std::string> texts;
};

TEST(MessageBox, QueuedAnswersComeInOrderThenOk) {
    platform::ScopedMessageBoxRecorder recorder;
    recorder->QueueAnswer(platform::IDNO);
    EXPECT_EQ(platform::ShowMessageBox("first?", "Lexmora", platform::MB_YESNO), platform::IDNO);
    EXPECT_EQ(platform::ShowMessageBox("second"), platform::IDOK);
    ASSERT_EQ(recorder->Requests().size(), 2u);
    EXPECT_EQ(recorder->Requests()[0].flags, platform::MB_YESNO);
    EXPECT_EQ(recorder->Requests()[1].caption, platform::kDefaultCaption);
}

TEST(MessageBox, WithoutAUiLoopTheBoxComesUpOnTheCallingThread) {
    platform::ScopedMessageBoxRecorder recorder;
    std::thread::id shownOn;
    recorder->SetResponder([&](const MessageBoxRequest&) {
        shownOn = std::this_thread::get_id();
        return platform::IDYES;
    });
    std::thread::id worker;
    int answer = 0;
    std::jthread([&] {
        worker = std::this_thread::get_id();
        answer = platform::ShowMessageBox("no loop", "Lexmora", platform::MB_YESNO);
    }).join();
    EXPECT_EQ(answer, platform::IDYES);
    EXPECT_EQ(shownOn, worker);
}

class MessageBoxOnUiLoop : public ::testing::Test {
protected:
    // The loop's shutdown releases every thread; they are joined before it goes.
    void TearDown() override {
        loop_->Shutdown();
        threads_.clear();
    }

    Watchdog watchdog_;
    std::vector<std::jthread> threads_;
    platform::ScopedMessageBoxRecorder recorder_;
    platform::ScopedUiLoop loop_;
};

TEST_F(MessageBoxOnUiLoop, AWorkersBoxIsShownOnTheUiThread) {
    std::thread::id shownOn;
    recorder_->SetResponder([&](const MessageBoxRequest&) {
        shownOn = std::this_thread::get_id();
        return platform::IDCANCEL;
    });
    std::atomic<int> answer{0};
    threads_.emplace_back([&] {
        answer = platform::ShowMessageBox("download failed", "Lexmora", platform::MB_OKCANCEL);
        loop_->Wake();
    });
    ASSERT_TRUE(loop_->RunUntil([&] { return answer != 0; }, 5s));
    EXPECT_EQ(answer, platform::IDCANCEL);
    EXPECT_EQ(shownOn, std::this_thread::get_id());
}

// The login worker waits in a send while the download worker's box is up on
// the UI thread: the box must not hold the send up.
TEST_F(MessageBoxOnUiLoop, SendsAreHandledWhileABoxIsUp) {
    StatusWindow status;
    platform::ManualResetEvent boxUp;
    recorder_->SetResponder([&](const MessageBoxRequest&) {
        boxUp.Set();
        // The user reads the box until the status text has arrived.
        bool arrived = loop_->RunUntil([&] { return !status.texts.empty(); }, 5s);
        return arrived ? platform::IDOK : platform::IDCANCEL;
    });
    std::atomic<int> answer{0};
    std::atomic<LRESULT> sent{-1};
    threads_.emplace_back([&] {
        answer = platform::ShowMessageBox("textbook file damaged");
        loop_->Wake();
    });
    threads_.emplace_back([&] {
        if (!boxUp.WaitFor(5s)) return;
        sent = loop_->SendMessage(status.Handle(), WM_PROGRESSINFO, "downloading B01");
    });
    ASSERT_TRUE(loop_->RunUntil([&] { return answer != 0 && sent != -1; }, 5s));
    EXPECT_EQ(answer, platform::IDOK);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(status.texts, std::vector<std::string>{"downloading B01"});
}

TEST_F(MessageBoxOnUiLoop, AfterShutdownABoxIsStillRecorded) {
    loop_->Shutdown();
    int answer = 0;
    std::jthread([&] { answer = platform::ShowMessageBox("late"); }).join();
    EXPECT_EQ(answer, platform::IDOK);
    ASSERT_EQ(recorder_->Requests().size(), 1u);
    EXPECT_EQ(recorder_->Requests()[0].text, "late");
}

}  // namespace
