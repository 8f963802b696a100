// The download kit on its own: what a task finds out about each kind of
// reply, and when its callbacks come (and when they must not).

#include "platform/Clock.h"
#include "tests/updater/updater_fixture.h"
#include "updater/DownloadManager.h"
#include "updater/DownloadTransfer.h"

namespace updater_test {
namespace {

// One callback as it was seen. A 'c' event has no read result yet, so its readOk is false and
// means nothing.
struct KitEvent {
    int id;
    char kind;  // 'c' connected, 'f' finished
    long status;
    std::uint64_t contentLength;
    bool readOk;
    bool onUiThread;
};

// Writes down the callbacks in the order they come. Bytes are taken only at the finished callback,
// so a task that never finishes leaves no entry in the map.
class RecordingKit final : public updater::DownloadManager {
public:
    std::vector<KitEvent> events;
    std::map<int, std::string> bytes;
    // Optional hook that lets a test act from inside the connected callback, for instance to
    // delete the task.
    std::function<void(updater::DownloadTask&)> onConnected;

protected:
    void OnDownloadConnected(updater::DownloadTask& task) override {
        events.push_back({task.Id(), 'c', task.Status(), task.ContentLength(), false, platform::IsUiThread()});
        // The event is recorded first and the task is not touched after the hook, because the hook
        // may delete it.
        if (onConnected) onConnected(task);
    }
    void OnDownloadFinished(updater::DownloadTask& task) override {
        const auto data = task.TakeReceivedData();
        bytes[task.Id()].append(data.begin(), data.end());
        events.push_back(
            {task.Id(), 'f', task.Status(), task.ContentLength(), task.ReadWithoutError(), platform::IsUiThread()});
    }
};

class DownloadKitTest : public ::testing::Test {
protected:
    // The sizes are what the cases below count on: 3000 bytes for file.dat, 5 for other.dat and 7
    // for the list.
    void SetUp() override {
        testsupport::WriteFile(folder_.Path() / "kestrana/file.dat", std::string(3000, 'k'));
        testsupport::WriteFile(folder_.Path() / "kestrana/other.dat", "other");
        testsupport::WriteFile(folder_.Path() / "update.txt", "a list\n");
        ASSERT_TRUE(server_.Start({0, folder_.Path()}));
    }

    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }

    // Returns the id the kit gave the task. A start of 0 asks for the whole file.
    int Add(const std::string& url, std::uint64_t start = 0) {
        updater::DownloadTaskParam param;
        param.url = url;
        param.startPosition = start;
        param.extraHeaders = {"Referer: http://127.0.0.1/", "Accept: */*"};
        return kit_.AddTask(param);
    }

    // The count is the total since the fixture began, not the number of new events. More events
    // than asked for also satisfy it, so tests that care compare the exact size afterwards. False
    // means that 15 seconds went by.
    bool RunUntilEvents(std::size_t count) {
        return loop_->RunUntil([&] { return kit_.events.size() >= count; }, 15s);
    }

    // Members are destroyed from the last to the first, so the kit and its tasks go while the loop
    // and the server still exist, and the watchdog covers the whole teardown. Keep this order when
    // adding members.
    testsupport::Watchdog watchdog_{std::chrono::seconds(60)};
    testsupport::TempDir folder_{"lexmora-kit"};
    service::UpdateServer server_;
    platform::ScopedUiLoop loop_;
    RecordingKit kit_;
};

// One reply and what the task should report of it. play prepares the server before the request is
// made; bytes is what really arrived, which can differ from contentLength.
struct ReplyCase {
    const char* name;
    std::function<void(service::UpdateServer&)> play;
    const char* path;
    long status;
    std::uint64_t contentLength;
    bool readOk;
    std::size_t bytes;
};

class KitReplyTest : public DownloadKitTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(KitReplyTest, ConnectedThenFinishedOnTheUiThreadWithWhatTheReplySaid) {
    GetParam().play(server_);
    const int id = Add(Url(GetParam().path));
    // Each case gets a fresh fixture and so a fresh kit, whose first id is 1.
    ASSERT_EQ(id, 1);
    ASSERT_TRUE(RunUntilEvents(2));
    // RunUntilEvents would accept a third event, so the exact number is checked before indexing.
    ASSERT_EQ(kit_.events.size(), 2u);
    const KitEvent connected = kit_.events[0];
    const KitEvent finished = kit_.events[1];
    EXPECT_EQ(connected.kind, 'c');
    EXPECT_EQ(connected.status, GetParam().status);
    EXPECT_EQ(connected.contentLength, GetParam().contentLength);
    EXPECT_EQ(finished.kind, 'f');
    EXPECT_EQ(finished.readOk, GetParam().readOk);
    EXPECT_EQ(kit_.bytes[id].size(), GetParam().bytes);
    EXPECT_TRUE(connected.onUiThread && finished.onUiThread);
    // The kit deletes a task once its finished callback has returned.
    EXPECT_EQ(kit_.FindTask(id), nullptr);
    // This matters for the redirect case: the 302 itself is the result, and its target is never
    // requested.
    EXPECT_TRUE(server_.RequestsTo("/kestrana/other.dat").empty());
}

// readOk says whether the body came whole, not whether the status is a good one: the 404 reads its
// 24 bytes without error. A missing length is reported as 0, as with the 7 bytes of the list. The
// short body promises 128 bytes and delivers 64, so it alone fails the read.
const ReplyCase kReplies[] = {
    {"WithLength", [](service::UpdateServer&) {}, "/kestrana/file.dat", 200, 3000, true, 3000},
    {"WithoutLength", [](service::UpdateServer&) {}, "/upgrade/update.py", 200, 0, true, 7},
    {"ShortBody", [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Truncate()); },
     "/kestrana/file.dat", 200, 128, false, 64},
    {"Redirect", [](service::UpdateServer& s) { s.SetRedirect("/kestrana/file.dat", 302, "/kestrana/other.dat"); },
     "/kestrana/file.dat", 302, 5, true, 5},
    {"Forbidden", [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Answer(403, "no")); },
     "/kestrana/file.dat", 403, 2, true, 2},
    {"NotFound", [](service::UpdateServer&) {}, "/kestrana/missing.dat", 404, 24, true, 24},
    {"ProxyAuthentication",
     [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Answer(407, "who")); },
     "/kestrana/file.dat", 407, 3, true, 3},
    {"ServerError",
     [](service::UpdateServer& s) { s.SetFault("/kestrana/file.dat", service::Fault::Answer(500, "oops")); },
     "/kestrana/file.dat", 500, 4, true, 4},
};

INSTANTIATE_TEST_SUITE_P(Replies, KitReplyTest, ::testing::ValuesIn(kReplies),
                         [](const auto& test) { return std::string(test.param.name); });

// A task takes no more than its most bytes: a reply that promises more
// ends before its body, one without a length as soon as it passes them.
TEST_F(DownloadKitTest, AReplyPastTheMostBytesEndsWithAReadError) {
    // A reply of exactly the limit passes: 3000 of 3000 and 7 of 7. One past the limit hands over
    // nothing, not even the part that would have fitted, so 7 bytes against a limit of 5 give 0.
    struct Case {
        const char* path;
        std::uint64_t maxBytes;
        bool readOk;
        std::size_t bytes;
    } cases[] = {
        {"/kestrana/file.dat", 1000, false, 0},  // a length of 3000
        {"/kestrana/file.dat", 3000, true, 3000},
        {"/upgrade/update.py", 5, false, 0},  // 7 bytes without a length
        {"/upgrade/update.py", 7, true, 7},
    };
    std::size_t events = 0;
    for (const Case& c : cases) {
        updater::DownloadTaskParam param;
        param.url = Url(c.path);
        param.maxBytes = c.maxBytes;
        const int id = kit_.AddTask(param);
        // All cases share one kit, whose events pile up. Each task adds a connected and a finished
        // event, even when its reply is too long, so the third case waits for 6 in total.
        events += 2;
        ASSERT_TRUE(RunUntilEvents(events)) << c.path << " " << c.maxBytes;
        EXPECT_EQ(kit_.events.back().kind, 'f');
        EXPECT_EQ(kit_.events.back().readOk, c.readOk) << c.path << " " << c.maxBytes;
        EXPECT_EQ(kit_.bytes[id].size(), c.bytes) << c.path << " " << c.maxBytes;
    }
}

TEST_F(DownloadKitTest, NoReplyIsAConnectWithStatusZeroAndNothingAfter) {
    server_.SetFault("/kestrana/file.dat", service::Fault::Drop());
    const int dropped = Add(Url("/kestrana/file.dat"));
    // The second way to get no reply: nothing listens on this port, while the first server takes
    // the request and drops it.
    const int refused = Add("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/x");
    ASSERT_TRUE(RunUntilEvents(2));
    // The condition never holds, so the loop runs for the full 200 ms and a stray finished event
    // would have time to show up.
    loop_->RunUntil([] { return false; }, 200ms);
    ASSERT_EQ(kit_.events.size(), 2u);
    // Either failure may be reported first, so the events are not matched to their ids.
    for (const KitEvent& event : kit_.events) {
        EXPECT_EQ(event.kind, 'c');
        EXPECT_EQ(event.status, 0);
    }
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(refused, 2);
}

TEST_F(DownloadKitTest, ADeletedTaskGetsNoCallbackEvenOneAlreadySent) {
    server_.HoldAfter("/kestrana/file.dat", 100);
    const int id = Add(Url("/kestrana/file.dat"));
    ASSERT_TRUE(RunUntilEvents(1));  // connected
    // The server stops after 100 bytes, so the task cannot have finished and FindTask still
    // returns it here.
    ASSERT_TRUE(loop_->RunUntil([&] { return kit_.FindTask(id)->ReceivedBytes() == 100; }, 10s));
    server_.Release("/kestrana/file.dat");
    // Give the transfer time to end and post its finished event, then delete
    // the task before that event is handled.
    std::this_thread::sleep_for(300ms);
    // The sleep blocked this thread and the loop did not run, so a finished event posted meanwhile
    // is still waiting when the task goes.
    kit_.DeleteTask(id);
    EXPECT_EQ(kit_.FindTask(id), nullptr);
    loop_->RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(kit_.events.size(), 1u);
}

TEST_F(DownloadKitTest, DeletingAllTasksEndsHeldTransfersWithoutCallbacks) {
    server_.HoldAfter("/kestrana/file.dat", 10);
    Add(Url("/kestrana/file.dat"));
    Add(Url("/kestrana/file.dat"));
    // Both events are connected ones, since neither held reply can finish.
    ASSERT_TRUE(RunUntilEvents(2));
    kit_.DeleteAllTasks();  // while the server still holds both replies
    EXPECT_EQ(kit_.TaskCount(), 0u);
    loop_->RunUntil([] { return false; }, 200ms);
    EXPECT_EQ(kit_.events.size(), 2u);
    // Released only after the checks, so the transfers cannot have ended by simply running out of
    // data.
    server_.Release("/kestrana/file.dat");
}

TEST_F(DownloadKitTest, ATaskDeletedInItsConnectedCallbackGetsNoFinished) {
    // The task is deleted while its own callback is still running, which the kit has to survive.
    kit_.onConnected = [this](updater::DownloadTask& task) { kit_.DeleteTask(task.Id()); };
    Add(Url("/kestrana/file.dat"));
    ASSERT_TRUE(RunUntilEvents(1));
    loop_->RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(kit_.events.size(), 1u);
}

TEST_F(DownloadKitTest, SendsItsHeadersAndARangeOnlyForAStartPosition) {
    Add(Url("/kestrana/file.dat"));
    Add(Url("/kestrana/other.dat"), 2);
    // Two events for each of the two tasks; by then both requests have reached the server.
    ASSERT_TRUE(RunUntilEvents(4));
    const auto first = server_.RequestsTo("/kestrana/file.dat").at(0);
    EXPECT_EQ(first.Header("Referer"), "http://127.0.0.1/");
    EXPECT_EQ(first.Header("Accept"), "*/*");
    EXPECT_FALSE(first.HasHeader("Range"));
    EXPECT_FALSE(first.Header("User-Agent").empty());
    // The range is open at its end: from byte 2 to the end of the file.
    EXPECT_EQ(server_.RequestsTo("/kestrana/other.dat").at(0).Header("Range"), "bytes=2-");
}

TEST_F(DownloadKitTest, IdsCountUpPerKit) {
    EXPECT_EQ(Add(Url("/kestrana/other.dat")), 1);
    EXPECT_EQ(Add(Url("/kestrana/other.dat")), 2);
    EXPECT_EQ(Add(Url("/kestrana/other.dat")), 3);
    // Lets all three downloads finish, two events each, before the fixture is torn down.
    ASSERT_TRUE(RunUntilEvents(6));
}

// The speed over the last second of the UI loop's clock, also while
// nothing comes: then it falls to 0 within a window.
TEST(DownloadTaskSpeedTest, FollowsTheBytesAndFallsToZeroWhileNothingComes) {
    const auto clock = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock(clock);
    // The task stands alone, without kit or transfer; the test feeds it bytes by hand.
    updater::DownloadTask task(1, {});
    const std::int64_t start = clock->MonotonicMs();
    // atMs counts from the start of the test, and bytes of 0 means that Receive is not called at
    // all.
    struct Step {
        std::int64_t atMs;
        std::size_t bytes;
        std::uint64_t speed;
    } steps[] = {
        {0, 500, 0},                             // too early for a figure
        {300, 500, 3333},                        // an early estimate: 1000 bytes in 300 ms
        {1000, 1000, 2000},                      // the first whole window: 2000 bytes in a second
        {1500, 0, 2000},                         // nothing since, but the window is not over
        {2000, 0, 0},                            // a whole window without a byte
        {2500, 0, 0},       {3000, 3000, 3000},  // bytes again
    };
    // Must be at least as long as the largest step, since Receive reads from its beginning.
    const std::string bytes(4000, 'b');
    for (const Step& step : steps) {
        // Moves the clock by the difference to the step's time, so the steps must be in rising
        // order: from 300 to 1000 it advances 700 ms.
        clock->AdvanceMs(start + step.atMs - clock->MonotonicMs());
        if (step.bytes > 0) task.Receive(bytes.data(), step.bytes, clock->MonotonicMs());
        EXPECT_EQ(task.SpeedBytesPerSecond(), step.speed) << "at " << step.atMs << " ms";
    }
}

TEST(DownloadUrlTest, OnlyHttpAddressesWithAHostPass) {
    struct Case {
        const char* url;
        bool valid;
    };
    const Case cases[] = {
        {"http://127.0.0.1:6395/upgrade/update.py?ver=1", true},
        {"https://example.invalid/kestrana/a.dll", true},
        {"ftp://127.0.0.1/a", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1 update server/upgrade", false},
        {"http://", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(updater::IsValidDownloadUrl(c.url), c.valid) << c.url;
}

}  // namespace
}  // namespace updater_test
