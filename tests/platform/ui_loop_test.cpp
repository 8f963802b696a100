/*
 * Exercises the UI loop from its own thread and from workers: posts are queued for later, sends
 * and Invoke wait for the result, and nested and modal runs keep handling messages meanwhile. The
 * test's main thread is the UI thread, and it has to pump the loop for a worker's send to be
 * answered. ProbeWindow records what arrives and on which thread, and its handler lets a test act
 * from within a message. Shutdown releases waiting threads and makes later calls fail at once,
 * which the fixture relies on to end cleanly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/UiLoop.h"
#include "tests/common/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using platform::HWND;
using platform::LRESULT;
using platform::Param;

// Lies above WM_USER so that handlers which also get WM_CLOSE can tell the two apart.
constexpr unsigned WM_PROBE = platform::WM_USER + 1002;
// Real time, used to bound the waits so that a lost message makes a test fail instead of hang.
constexpr auto kLimit = 5s;

// A window that notes every message it gets and answers through an optional handler.
class ProbeWindow : public platform::MessageWindow {
public:
    using Handler = std::function<LRESULT(unsigned, const Param&, const Param&)>;
    // The parameters are kept as integers, so one that carries text is noted as 0.
    struct Received {
        unsigned msg;
        std::int64_t w;
        std::int64_t l;
        std::thread::id thread;
    };

    explicit ProbeWindow(Handler handler = nullptr, std::string title = {})
        : MessageWindow(std::move(title)), handler_(std::move(handler)) {}

    // The message is noted before the handler runs. It therefore stays in the list when the
    // handler throws, and messages handled by a nested loop come after the one that opened it.
    // Without a handler the answer is 0.
    LRESULT OnMessage(unsigned msg, const Param& w, const Param& l) override {
        received.push_back({msg, w.Int(), l.Int(), std::this_thread::get_id()});
        return handler_ ? handler_(msg, w, l) : 0;
    }

    std::vector<Received> received;  // UI thread only

private:
    Handler handler_;
};

using testsupport::Watchdog;

class UiLoopTest : public ::testing::Test {
protected:
    // Threads of a test use loop_ directly, never the current loop, so the
    // loop's shutdown always releases them; they are joined before it goes.
    void TearDown() override {
        loop_->Shutdown();
        // Destroying a jthread joins it, so this waits for the threads. Left to the destructors,
        // loop_ would go first, being declared last, while threads could still be using it.
        threads_.clear();
    }
    void Spawn(std::function<void()> fn) { threads_.emplace_back(std::move(fn)); }
    // Handles messages until done() holds. A false result means that the limit passed or the loop
    // quit, so callers assert on it.
    bool Pump(const std::function<bool()>& done) { return loop_->RunUntil(done, kLimit); }

    Watchdog watchdog_;
    std::vector<std::jthread> threads_;
    platform::ScopedUiLoop loop_;
};

// --- Posts --------------------------------------------------------------------

TEST_F(UiLoopTest, PostsFromSeveralThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4, kPosts = 200;
    ProbeWindow window;
    for (int t = 0; t < kThreads; ++t) {
        Spawn([&, t] {
            // The thread's number travels as the first parameter and the post's position as the
            // second, so that the order can be checked for each thread by itself.
            for (int i = 0; i < kPosts; ++i) loop_->PostMessage(window.Handle(), WM_PROBE, t, i);
        });
    }
    ASSERT_TRUE(Pump([&] { return window.received.size() == kThreads * kPosts; }));

    std::map<std::int64_t, std::int64_t> next;
    for (const auto& r : window.received) {
        EXPECT_EQ(r.thread, std::this_thread::get_id());
        // A map entry starts at 0, so the first post seen from a thread must carry 0, the next 1,
        // and so on. Posts of different threads may mix freely: the sequence 0/0, 2/0, 0/1 passes.
        EXPECT_EQ(r.l, next[r.w]++) << "thread " << r.w;
    }
}

TEST_F(UiLoopTest, PostsAreHandledOnlyWhenTheLoopRuns) {
    ProbeWindow window;
    ASSERT_TRUE(loop_->PostMessage(window.Handle(), WM_PROBE, 1, 0));
    ASSERT_TRUE(loop_->PostMessage(window.Handle(), WM_PROBE, 2, 0));
    EXPECT_TRUE(window.received.empty());
    loop_->RunPending();
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].w, 1);
    EXPECT_EQ(window.received[1].w, 2);
}

TEST_F(UiLoopTest, MessagesToAWindowThatIsGoneDoNothing) {
    std::vector<int> handled;
    HWND gone = 0;
    {
        // The handler would answer 42, so the 0 that the sends give below shows that it was not
        // called.
        ProbeWindow window([&](unsigned, const Param&, const Param&) {
            handled.push_back(1);
            return LRESULT{42};
        });
        gone = window.Handle();
        // Accepted because the window still exists. By the time the loop runs, its handle leads
        // nowhere and the message is dropped.
        ASSERT_TRUE(loop_->PostMessage(gone, WM_PROBE));  // queued while it exists
    }
    ProbeWindow successor;
    EXPECT_FALSE(loop_->PostMessage(gone, WM_PROBE));
    EXPECT_EQ(loop_->SendMessage(gone, WM_PROBE), 0);

    // Starts at -1 because 0 is the expected answer, so the pump can tell a finished send from one
    // still under way.
    std::atomic<LRESULT> fromWorker{-1};
    Spawn([&] { fromWorker = loop_->SendMessage(gone, WM_PROBE); });
    ASSERT_TRUE(Pump([&] { return fromWorker != -1; }));
    loop_->RunPending();

    EXPECT_EQ(fromWorker, 0);
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(successor.received.empty());
    EXPECT_NE(successor.Handle(), gone);
}

// --- Sends and Invoke -----------------------------------------------------------

TEST_F(UiLoopTest, SendOnTheUiThreadCallsTheHandlerAtOnce) {
    ProbeWindow window([](unsigned, const Param& w, const Param& l) {
        return static_cast<LRESULT>(w.Int() + static_cast<std::int64_t>(l.Text().size()));
    });
    // On the UI thread no pumping is needed: the handler runs within the call and gives 40 plus
    // the two letters of the text.
    EXPECT_EQ(loop_->SendMessage(window.Handle(), WM_PROBE, 40, "ab"), 42);
    EXPECT_EQ(window.received.size(), 1u);
}

TEST_F(UiLoopTest, SendsFromManyThreadsAtOnceAllGetTheirOwnResults) {
    constexpr int kThreads = 8, kSends = 50;
    // The answer identifies its sender: thread 3's send number 7 must get 3007. Numbers stay below
    // 50, so no two sends share an answer, and a result handed to the wrong thread is counted in
    // wrong.
    ProbeWindow window([](unsigned, const Param& w, const Param& l) { return w.Int() * 1000 + l.Int(); });
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t) {
        Spawn([&, t] {
            for (int i = 0; i < kSends; ++i) {
                if (loop_->SendMessage(window.Handle(), WM_PROBE, t, i) != t * 1000 + i) ++wrong;
            }
            ++finished;
            // The counter changes outside any message, so the loop is woken to test its condition
            // again.
            loop_->Wake();
        });
    }
    ASSERT_TRUE(Pump([&] { return finished == kThreads; }));
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(window.received.size(), static_cast<size_t>(kThreads * kSends));
    for (const auto& r : window.received) EXPECT_EQ(r.thread, std::this_thread::get_id());
}

TEST_F(UiLoopTest, ACrossThreadSendWaitsForTheUiThread) {
    ProbeWindow window([](unsigned, const Param&, const Param&) { return LRESULT{7}; });
    platform::ManualResetEvent sending;
    std::atomic<LRESULT> result{-1};
    Spawn([&] {
        sending.Set();
        result = loop_->SendMessage(window.Handle(), WM_PROBE);
    });
    ASSERT_TRUE(sending.WaitFor(kLimit));
    // Gives the worker time to get into the send. If the thread is slow, the check below merely
    // proves less; it does not fail.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(result, -1) << "answered without the UI thread";
    ASSERT_TRUE(Pump([&] { return result != -1; }));
    EXPECT_EQ(result, 7);
}

// The UI thread doesn't pump at all here. The first send is meant to be waiting when Shutdown
// comes, and the later calls find the loop closed. All start values differ from the expected ones,
// and the handler would answer 7, so the zeros and the false must come from the loop itself.
TEST_F(UiLoopTest, ShutdownReleasesAWaitingSenderAndLaterSendsReturnAtOnce) {
    ProbeWindow window([](unsigned, const Param&, const Param&) { return LRESULT{7}; });
    platform::ManualResetEvent sending, done;
    std::atomic<LRESULT> first{-1}, second{-1};
    std::atomic<bool> posted{true};
    Spawn([&] {
        sending.Set();
        first = loop_->SendMessage(window.Handle(), WM_PROBE);
        second = loop_->SendMessage(window.Handle(), WM_PROBE);
        posted = loop_->PostMessage(window.Handle(), WM_PROBE);
        done.Set();
    });
    ASSERT_TRUE(sending.WaitFor(kLimit));
    std::this_thread::sleep_for(20ms);
    // TearDown calls Shutdown again after this, so a second call has to be harmless.
    loop_->Shutdown();
    ASSERT_TRUE(done.WaitFor(kLimit));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(posted);
    EXPECT_TRUE(window.received.empty());
}

// Invoke waits, so the exception thrown on the UI thread can surface in the worker that asked for
// the call. The plain thread id needs no atomic, since it is written and read on the UI thread.
TEST_F(UiLoopTest, InvokeRunsOnTheUiThreadAndHandsBackItsException) {
    std::thread::id ranOn;
    std::atomic<bool> invoked{false}, rethrown{false}, finished{false};
    Spawn([&] {
        invoked = loop_->Invoke([&] { ranOn = std::this_thread::get_id(); });
        try {
            loop_->Invoke([] { throw std::runtime_error("no window"); });
        } catch (const std::runtime_error& e) {
            rethrown = std::string(e.what()) == "no window";
        }
        finished = true;
        loop_->Wake();
    });
    ASSERT_TRUE(Pump([&] { return finished.load(); }));
    EXPECT_TRUE(invoked);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(rethrown);
}

TEST_F(UiLoopTest, APostedCallRunsLaterOnTheUiThreadAndNobodyWaitsForIt) {
    std::vector<std::pair<int, std::thread::id>> ran;
    platform::ManualResetEvent posted;
    std::atomic<bool> accepted{false};
    // The poster is done before the UI thread looks at its queue at all.
    Spawn([&] {
        // The throwing call sits between two others on purpose: with no caller waiting, its
        // exception is dropped, and it must neither stop the call after it nor escape from
        // RunPending.
        accepted = loop_->Post([&] {
            ran.push_back({1, std::this_thread::get_id()});
        }) && loop_->Post([] { throw std::runtime_error("nobody hears this"); }) &&
                   loop_->Post([&] {
                       ran.push_back({2, std::this_thread::get_id()});
                   });
        posted.Set();
    });
    ASSERT_TRUE(posted.WaitFor(kLimit));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(loop_->Post([&] { ran.push_back({3, std::this_thread::get_id()}); }));
    EXPECT_TRUE(ran.empty()) << "a post from the UI thread ran at once";
    loop_->RunPending();
    const auto ui = std::this_thread::get_id();
    // The worker's posts were queued before the UI thread added its own, so the order is 1, 2, 3.
    EXPECT_EQ(ran, (std::vector<std::pair<int, std::thread::id>>{{1, ui}, {2, ui}, {3, ui}}));

    loop_->Shutdown();
    EXPECT_FALSE(loop_->Post([&] { ran.push_back({4, ui}); }));
}

// --- Running ------------------------------------------------------------------

TEST_F(UiLoopTest, QuitEndsRunAndTheNestedLoopsInsideIt) {
    bool nestedReturned = false, nestedResult = true;
    ProbeWindow window([&](unsigned msg, const Param&, const Param&) {
        if (msg == WM_PROBE) {
            loop_->PostMessage(window.Handle(), platform::WM_CLOSE);
            // The condition can't come true, so nothing but the quit ends this loop. The WM_CLOSE
            // posted just before is handled inside it and calls Quit, which ends the nested loop
            // with false and then the outer Run.
            nestedResult = loop_->RunUntil([] { return false; });
            nestedReturned = true;
        } else {
            loop_->Quit();
        }
        return LRESULT{0};
    });
    loop_->PostMessage(window.Handle(), WM_PROBE);
    loop_->Run();
    EXPECT_TRUE(nestedReturned);
    EXPECT_FALSE(nestedResult);

    // The quit was used up by Run, so the loop runs again.
    loop_->PostMessage(window.Handle(), platform::WM_CLOSE);
    // Three messages in total: the probe and the close from the first run, and the close posted
    // after it.
    EXPECT_TRUE(Pump([&] { return window.received.size() == 3; }));
}

// A handler tells by the depth whether it was reached from inside a nested
// loop (a modal run, a box) or from the loop around it; a handler that
// throws out of a nested loop leaves the depth right.
TEST_F(UiLoopTest, TheDepthCountsTheRunsInProgress) {
    std::vector<int> depths;
    ProbeWindow window([&](unsigned msg, const Param& w, const Param&) {
        depths.push_back(loop_->Depth());
        if (msg != WM_PROBE) return LRESULT{0};
        if (w.Int() == 1) {
            platform::ModalRun inner;
            loop_->PostMessage(window.Handle(), platform::WM_CLOSE);
            loop_->PostMessage(window.Handle(), WM_PROBE, 2);
            // Handles both posts one level deeper. The outer handler noted 1, and the close and
            // probe 2 each note 2, which gives 1, 2, 2.
            loop_->RunPending();
            inner.End(0);
            // Its End has already been given, so this run returns at once without waiting for a
            // message.
            inner.Run();
        } else if (w.Int() == 3) {
            loop_->PostMessage(window.Handle(), WM_PROBE, 4);
            loop_->RunUntil([] { return false; });
        } else if (w.Int() == 4) {
            throw std::runtime_error("inside it");
        }
        return LRESULT{0};
    });
    EXPECT_EQ(loop_->Depth(), 0);
    loop_->PostMessage(window.Handle(), WM_PROBE, 1);
    EXPECT_TRUE(Pump([&] { return depths.size() == 3; }));
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(loop_->Depth(), 0);

    loop_->PostMessage(window.Handle(), WM_PROBE, 3);
    // Probe 3 runs at depth 1 and opens a loop in which probe 4 notes 2 and throws. Unlike that of
    // a posted call, a handler's exception passes through the nested loop and out of RunPending,
    // and both levels must be uncounted on the way.
    EXPECT_THROW(loop_->RunPending(), std::runtime_error);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 2, 1, 2}));
    EXPECT_EQ(loop_->Depth(), 0) << "the runs that a throw left are no longer counted";
}

TEST_F(UiLoopTest, RunUntilGivesUpAtItsRealTimeLimit) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop_->RunUntil([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST_F(UiLoopTest, OnlyTheUiThreadRunsTheLoop) {
    std::atomic<bool> refused{false};
    Spawn([&] {
        try {
            loop_->RunPending();
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    // Joined here so that the flag is final before it is read. A joined jthread is no longer
    // joinable, so the clearing in TearDown has nothing left to wait for.
    threads_.back().join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(loop_->IsUiThread());
}

TEST_F(UiLoopTest, FreeFunctionsUseTheInstalledLoop) {
    EXPECT_EQ(&platform::UiLoop::Current(), &*loop_);
    ProbeWindow window([](unsigned, const Param&, const Param&) { return LRESULT{5}; });
    EXPECT_TRUE(platform::IsUiThread());
    EXPECT_EQ(platform::SendMessage(window.Handle(), WM_PROBE), 5);
    EXPECT_TRUE(platform::PostMessage(window.Handle(), WM_PROBE));
    loop_->RunPending();
    // The send was handled within its call and the post by RunPending, which makes two.
    EXPECT_EQ(window.received.size(), 2u);
}

// --- Modal runs ---------------------------------------------------------------

using ModalRunTest = UiLoopTest;

// An End that comes before Run is remembered together with its result, so a dialog closed during
// its set-up doesn't wait forever. It serves for one run: the second waits until the closer's
// message gives 8.
TEST_F(ModalRunTest, AnEndBeforeTheRunEndsItAtOnce) {
    ProbeWindow owner;
    platform::ModalRun run(owner.Handle());
    run.End(5);
    EXPECT_EQ(run.Run(), 5);
    EXPECT_TRUE(owner.IsWindowEnabled());

    // Used up: the next run waits for its own End.
    ProbeWindow closer([&](unsigned, const Param&, const Param&) {
        run.End(8);
        return LRESULT{0};
    });
    loop_->PostMessage(closer.Handle(), WM_PROBE);
    EXPECT_EQ(run.Run(), 8);
    EXPECT_EQ(closer.received.size(), 1u);
}

// The run puts the owner back as it found it instead of simply enabling it, so an owner that was
// disabled beforehand stays disabled. The probe looks at the owner from inside the run, since the
// disabled state can't be seen before or after it.
TEST_F(ModalRunTest, TheOwnerIsDisabledWhileTheRunLasts) {
    struct Case {
        bool enabledBefore;
        bool enabledAfter;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        ProbeWindow owner;
        owner.EnableWindow(c.enabledBefore);
        platform::ModalRun run(owner.Handle());
        bool enabledDuring = true, runningDuring = false;
        ProbeWindow probe([&](unsigned, const Param&, const Param&) {
            enabledDuring = owner.IsWindowEnabled();
            runningDuring = run.IsRunning();
            run.End(1);
            return LRESULT{0};
        });
        loop_->PostMessage(probe.Handle(), WM_PROBE);
        EXPECT_EQ(run.Run(), 1);
        EXPECT_FALSE(enabledDuring) << "enabled before: " << c.enabledBefore;
        EXPECT_TRUE(runningDuring);
        EXPECT_FALSE(run.IsRunning());
        EXPECT_EQ(owner.IsWindowEnabled(), c.enabledAfter) << "enabled before: " << c.enabledBefore;
    }
}

// The outer run handles the opener's message, whose handler starts the inner run. The worker's
// send of 41 is then answered with 42 by the inner run, although the outer one is still on the
// stack. The worker ends the inner run with 2, after which the handler ends the outer one with 3.
TEST_F(ModalRunTest, AWorkersSendIsHandledInsideNestedModalRuns) {
    platform::ModalRun outer, inner;
    bool handledInInner = false;
    ProbeWindow target([&](unsigned, const Param& w, const Param&) {
        handledInInner = inner.IsRunning();
        return w.Int() + 1;
    });
    std::atomic<LRESULT> result{-1};
    ProbeWindow opener([&](unsigned, const Param&, const Param&) {
        Spawn([&] {
            result = loop_->SendMessage(target.Handle(), WM_PROBE, 41);
            inner.End(2);  // from the worker: End is safe from any thread
        });
        EXPECT_EQ(inner.Run(), 2);
        outer.End(3);
        return LRESULT{0};
    });
    loop_->PostMessage(opener.Handle(), WM_PROBE);
    EXPECT_EQ(outer.Run(), 3);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(handledInInner);
}

// No End is given, so -1 tells the caller that the loop quit and no result was chosen. The owner
// must be enabled again on this way out too.
TEST_F(ModalRunTest, ARunEndsWithMinusOneWhenTheLoopQuits) {
    ProbeWindow owner;
    platform::ModalRun run(owner.Handle());
    ProbeWindow quitter([&](unsigned, const Param&, const Param&) {
        loop_->Quit();
        return LRESULT{0};
    });
    loop_->PostMessage(quitter.Handle(), WM_PROBE);
    EXPECT_EQ(run.Run(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

}  // namespace
