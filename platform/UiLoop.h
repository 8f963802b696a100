#pragma once
// The UI loop: the one way onto the UI thread. It owns the queue of posted
// messages, the calls waiting for the UI thread (cross-thread sends and
// Invoke), the timers and the nested loops of modal runs; a LoopBackend only
// waits and wakes. Every loop the UI thread runs (Run, RunUntil, modal runs,
// message boxes) handles pending sends, so a worker blocked in SendMessage
// gets its answer while a dialog is up.
//
// Threads: the UI thread is the one that created the loop or last called
// Attach(); Run*, ModalRun and window work belong to it. PostMessage,
// SendMessage, Invoke, Post, the timers, Quit, Wake and Shutdown may be
// called from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/LoopBackend.h"
#include "platform/Param.h"
#include "platform/Window.h"

namespace platform {

class UiLoop {
public:
    // A null backend means the headless one. The calling thread becomes the UI thread.
    explicit UiLoop(std::unique_ptr<LoopBackend> backend = nullptr);
    ~UiLoop();
    UiLoop(const UiLoop&) = delete;
    UiLoop& operator=(const UiLoop&) = delete;

    // The loop in force. When none is installed, a headless loop is created
    // whose UI thread is the caller, so the program's main thread should ask first.
    static UiLoop& Current();
    // The installed loop unless it is shut down, else null; never creates one.
    static std::shared_ptr<UiLoop> Active();
    // Installs a loop (null: none) and returns the previous one.
    static std::shared_ptr<UiLoop> Install(std::shared_ptr<UiLoop> loop);

    void Attach();
    bool IsUiThread() const;

    // Queues a message for the window; false when the loop is shut down or
    // the handle is no window now. The window is looked up again when the
    // message is dispatched, so a window destroyed meanwhile gets nothing.
    bool PostMessage(HWND window, unsigned msg, Param wParam = {}, Param lParam = {});

    // The handler's result, or 0 when the window does not exist. On the UI
    // thread it calls the handler directly. From another thread it blocks
    // until the UI thread has run the handler, and returns 0 at once when the
    // loop is (or gets) shut down; an exception of the handler is rethrown to
    // the sender.
    LRESULT SendMessage(HWND window, unsigned msg, Param wParam = {}, Param lParam = {});

    // Runs fn on the UI thread and waits for it, as a cross-thread send does.
    // False when, called from another thread, the loop shut down before fn ran.
    bool Invoke(std::function<void()> fn);

    // Queues fn for the UI thread and returns at once, from any thread (the
    // UI thread too: fn then runs later, in turn). For a thread that must not
    // wait for the UI thread. False when the loop is shut down; fn is dropped
    // then, as it is when the loop shuts down first. What fn throws is lost.
    bool Post(std::function<void()> fn);

    // WM_TIMER (wParam = id) to the window every elapseMs of CurrentClock()'s
    // monotonic time; setting an existing id restarts it. A timer that falls
    // due several times before the loop looks fires once.
    bool SetTimer(HWND window, unsigned id, unsigned elapseMs);
    bool KillTimer(HWND window, unsigned id);

    // Runs until Quit() or Shutdown().
    void Run();
    // Ends Run(). Nested loops return too, as a quit travels out through modal runs.
    void Quit();
    // A nested loop: runs until done() is true (returns true) or the loop quits or
    // shuts down (false). done() is checked after each piece of work and each
    // wake; a condition set by another thread should come with a post or Wake().
    bool RunUntil(const std::function<bool()>& done);
    // The same with a limit in real time, after which it returns false.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds realLimit);
    // Dispatches every pending send and post and every timer due now, and what
    // they queue in turn, then returns.
    void RunPending();
    // How many runs of this loop are in progress on the UI thread (Run,
    // RunUntil and RunPending, so modal runs, message boxes and script waits
    // too): 0 outside any. A window that knows the depth of its own run
    // tells by it whether a message reached it from inside somebody else's
    // nested loop. UI thread only.
    int Depth() const { return depth_; }

    // Ends every loop for good: queued posts are dropped, waiting senders get 0,
    // and later sends return 0 at once. Also done by the destructor.
    void Shutdown();
    bool IsShutDown() const;

    // Makes the UI thread look at its queue and the clock again.
    void Wake();

private:
    struct PendingCall;
    struct PostedMessage {
        HWND window;
        unsigned msg;
        Param wParam;
        Param lParam;
    };
    struct Timer {
        std::int64_t intervalMs;
        std::int64_t dueMs;
    };
    using TimerKey = std::pair<HWND, unsigned>;
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    bool Pump(const std::function<bool()>& done, Deadline deadline);
    bool DispatchOne();
    bool RunOnePendingCall();
    bool DispatchOnePost();
    bool FireOneDueTimer();
    std::int64_t WaitMs(const Deadline& deadline);
    // Runs fn on the UI thread from another thread; nullopt when shut down.
    std::optional<LRESULT> CallOnUiThread(std::function<LRESULT()> fn);
    void RequireUiThread(const char* what) const;

    std::unique_ptr<LoopBackend> backend_;
    std::atomic<std::thread::id> uiThread_;
    std::atomic<bool> quitRequested_{false};
    int depth_ = 0;  // UI thread only

    mutable std::mutex mutex_;
    std::condition_variable callDone_;
    bool shutDown_ = false;
    std::deque<std::shared_ptr<PendingCall>> calls_;
    std::deque<PostedMessage> posts_;
    std::map<TimerKey, Timer> timers_;
};

// Installs a fresh loop for this object's lifetime (tests); the destructor
// shuts it down, releasing any blocked sender, then restores the previous one.
class ScopedUiLoop {
public:
    explicit ScopedUiLoop(std::unique_ptr<LoopBackend> backend = nullptr);
    ~ScopedUiLoop();
    ScopedUiLoop(const ScopedUiLoop&) = delete;
    ScopedUiLoop& operator=(const ScopedUiLoop&) = delete;
    UiLoop& operator*() { return *loop_; }
    UiLoop* operator->() { return loop_.get(); }

private:
    std::shared_ptr<UiLoop> loop_;
    std::shared_ptr<UiLoop> previous_;
};

// A modal run: a nested loop of the current UI loop until End(). While it
// runs, the owner window is disabled; it is enabled again afterwards if it
// was enabled before. Run() and End() pair up like DoModal and EndDialog.
class ModalRun {
public:
    explicit ModalRun(HWND owner = 0) : owner_(owner) {}
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

    void SetOwner(HWND owner) { owner_ = owner; }
    HWND Owner() const { return owner_; }

    // End()'s result, or -1 when the loop quit or shut down first. After an
    // End() that came before Run(), Run() returns at once. UI thread only.
    std::int64_t Run();
    // Ends the run (or the next one); any thread.
    void End(std::int64_t result);
    bool IsRunning() const { return running_; }

private:
    HWND owner_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> result_{0};
};

// The same operations on the current loop.
bool PostMessage(HWND window, unsigned msg, Param wParam = {}, Param lParam = {});
LRESULT SendMessage(HWND window, unsigned msg, Param wParam = {}, Param lParam = {});
bool Invoke(std::function<void()> fn);
bool SetTimer(HWND window, unsigned id, unsigned elapseMs);
bool KillTimer(HWND window, unsigned id);
bool IsUiThread();

}  // namespace platform
