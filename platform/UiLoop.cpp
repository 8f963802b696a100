/*
 * Runs the messages, calls and timers of the UI thread, one at a time. Other threads add work to
 * queues under the loop's mutex and wake the backend; Pump takes out one item, runs it with the
 * mutex released, and sleeps in the backend when nothing is ready. Handlers may therefore post,
 * set timers or start a nested run, which goes on with the same queues. ModalRun builds on such a
 * nested run, and the free functions at the end forward to the installed loop, which is made on
 * first use.
 */
#include "platform/UiLoop.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/Clock.h"
#include "platform/HeadlessBackend.h"

namespace platform {

// A call for the UI thread: a cross-thread send or an Invoke, which wait
// for it, or a Post, which does not.
struct UiLoop::PendingCall {
    std::function<LRESULT()> fn;
    LRESULT result = 0;
    std::exception_ptr error;
    // Set under the loop's mutex together with result and error, so a waiter that sees it true can
    // read both.
    bool done = false;
};

namespace {

// Shorter intervals are raised to this, so a timer cannot keep the loop busy.
constexpr std::int64_t kMinTimerMs = 10;

// One more run of the loop for as long as it lasts, also when a handler throws.
class DepthScope {
public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth_;
};

std::mutex g_installedMutex;

// Callers hold g_installedMutex while they use the reference.
std::shared_ptr<UiLoop>& Installed() {
    static std::shared_ptr<UiLoop> loop;
    return loop;
}

std::shared_ptr<UiLoop> CurrentShared() {
    std::lock_guard lock(g_installedMutex);
    // The loop's constructor records the calling thread as the UI thread, so the first use decides
    // which thread that is unless Attach is called later.
    if (!Installed()) Installed() = std::make_shared<UiLoop>();
    return Installed();
}

// The handle is looked up at delivery, not when the message was queued, so a message whose window
// has gone meanwhile gives 0.
LRESULT Deliver(HWND window, unsigned msg, const Param& wParam, const Param& lParam) {
    MessageWindow* target = WindowFromHandle(window);
    return target ? target->OnMessage(msg, wParam, lParam) : 0;
}

}  // namespace

UiLoop::UiLoop(std::unique_ptr<LoopBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<HeadlessBackend>()),
      uiThread_(std::this_thread::get_id()) {}

UiLoop::~UiLoop() {
    Shutdown();
}

UiLoop& UiLoop::Current() {
    // The reference does not keep the loop alive; it holds while the loop stays installed or has
    // another owner.
    return *CurrentShared();
}

std::shared_ptr<UiLoop> UiLoop::Active() {
    std::lock_guard lock(g_installedMutex);
    auto loop = Installed();
    // Takes the loop's own mutex inside g_installedMutex, so nothing may lock the two the other
    // way round.
    return loop && !loop->IsShutDown() ? loop : nullptr;
}

std::shared_ptr<UiLoop> UiLoop::Install(std::shared_ptr<UiLoop> loop) {
    std::lock_guard lock(g_installedMutex);
    return std::exchange(Installed(), std::move(loop));
}

void UiLoop::Attach() {
    uiThread_ = std::this_thread::get_id();
}

bool UiLoop::IsUiThread() const {
    return uiThread_.load() == std::this_thread::get_id();
}

void UiLoop::RequireUiThread(const char* what) const {
    if (!IsUiThread()) throw std::logic_error(std::string(what) + " outside the UI thread");
}

// --- Messages and calls -----------------------------------------------------

bool UiLoop::PostMessage(HWND window, unsigned msg, Param wParam, Param lParam) {
    if (!IsWindow(window)) return false;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
        posts_.push_back({window, msg, std::move(wParam), std::move(lParam)});
    }
    backend_->Wake();
    return true;
}

LRESULT UiLoop::SendMessage(HWND window, unsigned msg, Param wParam, Param lParam) {
    // Waiting for the queue here would block the very thread that empties it. A direct call also
    // overtakes messages already posted.
    if (IsUiThread()) return Deliver(window, msg, wParam, lParam);
    auto result = CallOnUiThread(
        [window, msg, w = std::move(wParam), l = std::move(lParam)] { return Deliver(window, msg, w, l); });
    return result.value_or(0);
}

bool UiLoop::Invoke(std::function<void()> fn) {
    if (IsUiThread()) {
        fn();
        return true;
    }
    return CallOnUiThread([fn = std::move(fn)] {
               fn();
               return LRESULT{0};
           })
        .has_value();
}

bool UiLoop::Post(std::function<void()> fn) {
    auto call = std::make_shared<PendingCall>();
    call->fn = [fn = std::move(fn)] {
        fn();
        return LRESULT{0};
    };
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
        calls_.push_back(std::move(call));  // nobody waits for its result
    }
    backend_->Wake();
    return true;
}

std::optional<LRESULT> UiLoop::CallOnUiThread(std::function<LRESULT()> fn) {
    // Shared between the queue and the waiter, because at shutdown the waiter may leave while the
    // UI thread is still running the call.
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return std::nullopt;
        calls_.push_back(call);
    }
    backend_->Wake();
    std::unique_lock lock(mutex_);
    callDone_.wait(lock, [&] { return call->done || shutDown_; });
    // A call that finished before the shutdown still delivers its result; one that did not gives
    // nullopt.
    if (!call->done) return std::nullopt;
    if (call->error) std::rethrow_exception(call->error);
    return call->result;
}

// --- Timers -------------------------------------------------------------------

bool UiLoop::SetTimer(HWND window, unsigned id, unsigned elapseMs) {
    if (!IsWindow(window)) return false;
    std::int64_t interval = std::max<std::int64_t>(elapseMs, kMinTimerMs);
    std::int64_t now = CurrentClock().MonotonicMs();
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
        // Setting a timer with the same window and id replaces it and starts its interval afresh.
        timers_[{window, id}] = {interval, now + interval};
    }
    backend_->Wake();
    return true;
}

bool UiLoop::KillTimer(HWND window, unsigned id) {
    std::lock_guard lock(mutex_);
    return timers_.erase({window, id}) != 0;
}

// Fires the timer that has been due longest. Its next turn counts from now,
// so a loop that was busy gets one WM_TIMER, not a burst.
bool UiLoop::FireOneDueTimer() {
    std::int64_t now = CurrentClock().MonotonicMs();
    TimerKey key;
    {
        std::lock_guard lock(mutex_);
        auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](const auto& a, const auto& b) { return a.second.dueMs < b.second.dueMs; });
        if (due == timers_.end() || due->second.dueMs > now) return false;
        key = due->first;
        if (!IsWindow(key.first)) {
            timers_.erase(due);  // its window is gone
            // Counts as work done, so the loop looks for the next due timer at once instead of
            // sleeping.
            return true;
        }
        // Set before the delivery, so a KillTimer or SetTimer in the handler has the last word.
        // With an interval of 100, a timer due at 700 but reached at 1000 fires once and is next
        // due at 1100.
        due->second.dueMs = now + due->second.intervalMs;
    }
    Deliver(key.first, WM_TIMER, key.second, 0);
    return true;
}

// --- Running ------------------------------------------------------------------

void UiLoop::Run() {
    Pump([] { return false; }, std::nullopt);
    // Cleared after the pump has returned, so a Quit made inside a nested RunUntil ends that run
    // and then this one.
    quitRequested_ = false;
}

void UiLoop::Quit() {
    quitRequested_ = true;
    backend_->Wake();
}

bool UiLoop::RunUntil(const std::function<bool()>& done) {
    return Pump(done, std::nullopt);
}

bool UiLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds realLimit) {
    // The limit counts on the steady clock, while timers follow CurrentClock, so the two may
    // advance differently.
    return Pump(done, std::chrono::steady_clock::now() + realLimit);
}

void UiLoop::RunPending() {
    RequireUiThread("RunPending");
    DepthScope running(depth_);
    // Work queued by the handlers is run as well; the loop ends when no call, post or due timer is
    // left.
    while (!IsShutDown() && DispatchOne()) {}
}

bool UiLoop::Pump(const std::function<bool()>& done, Deadline deadline) {
    RequireUiThread("A UI loop run");
    DepthScope running(depth_);
    for (;;) {
        // Asked first and after each item, so a condition already met returns true without
        // dispatching anything, even when a quit is pending.
        if (done()) return true;
        if (quitRequested_ || IsShutDown()) return false;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
        if (!DispatchOne()) backend_->WaitForWork(WaitMs(deadline));
    }
}

// Calls waiting for the UI thread come first, then posts, then timers.
bool UiLoop::DispatchOne() {
    // Stops at the first kind that had work, so a timer waits while calls or posts keep coming.
    return RunOnePendingCall() || DispatchOnePost() || FireOneDueTimer();
}

bool UiLoop::RunOnePendingCall() {
    std::shared_ptr<PendingCall> call;
    {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return false;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    LRESULT result = 0;
    std::exception_ptr error;
    try {
        // Runs without the mutex, since fn may itself post, set a timer or run a nested loop.
        result = call->fn();
    } catch (...) {
        error = std::current_exception();  // it belongs to the waiting sender
    }
    {
        std::lock_guard lock(mutex_);
        call->result = result;
        call->error = error;
        call->done = true;
        // All waiters share one condition variable, so each must wake to check its own call.
        callDone_.notify_all();
    }
    return true;
}

bool UiLoop::DispatchOnePost() {
    std::optional<PostedMessage> post;
    {
        std::lock_guard lock(mutex_);
        if (posts_.empty()) return false;
        post = std::move(posts_.front());
        // Removed before the delivery, so a nested run in the handler goes on with the next
        // message.
        posts_.pop_front();
    }
    Deliver(post->window, post->msg, post->wParam, post->lParam);
    return true;
}

// Until the next timer is due (-1: no timer), and never past the deadline.
std::int64_t UiLoop::WaitMs(const Deadline& deadline) {
    std::int64_t wait = -1;
    {
        std::lock_guard lock(mutex_);
        if (!timers_.empty()) {
            std::int64_t now = CurrentClock().MonotonicMs();
            for (const auto& [key, timer] : timers_) {
                std::int64_t left = std::max<std::int64_t>(timer.dueMs - now, 0);
                // With timers due in 200 and 50 ms this gives 50; a deadline 30 ms away then cuts
                // the wait to 30. An overdue timer gives 0, which means no sleep.
                wait = wait < 0 ? left : std::min(wait, left);
            }
        }
    }
    if (deadline) {
        using namespace std::chrono;
        auto left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count();
        left = std::max<std::int64_t>(left, 0);
        wait = wait < 0 ? left : std::min<std::int64_t>(wait, left);
    }
    return wait;
}

void UiLoop::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock that empties the queues, so nothing can be queued afterwards.
        // Waiting senders wake and get nullopt.
        shutDown_ = true;
        calls_.clear();
        posts_.clear();
        timers_.clear();
        callDone_.notify_all();
    }
    backend_->Wake();
}

bool UiLoop::IsShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

void UiLoop::Wake() {
    backend_->Wake();
}

// --- Scoped loop --------------------------------------------------------------

ScopedUiLoop::ScopedUiLoop(std::unique_ptr<LoopBackend> backend)
    : loop_(std::make_shared<UiLoop>(std::move(backend))), previous_(UiLoop::Install(loop_)) {}

ScopedUiLoop::~ScopedUiLoop() {
    // Shut down before the previous loop returns, so threads waiting on this one are let go.
    loop_->Shutdown();
    UiLoop::Install(std::move(previous_));
}

// --- Modal runs ---------------------------------------------------------------

namespace {

// Disables the owner for the length of a modal run; enables it again only
// if it was enabled before and still exists.
class DisabledOwner {
public:
    explicit DisabledOwner(HWND owner) : owner_(owner) {
        MessageWindow* window = WindowFromHandle(owner);
        reenable_ = window && window->IsWindowEnabled();
        if (reenable_) window->EnableWindow(false);
    }
    ~DisabledOwner() {
        if (!reenable_) return;
        // Looked up again by handle, because the window may have been destroyed during the run.
        if (MessageWindow* window = WindowFromHandle(owner_)) window->EnableWindow(true);
    }
    DisabledOwner(const DisabledOwner&) = delete;
    DisabledOwner& operator=(const DisabledOwner&) = delete;

private:
    HWND owner_;
    bool reenable_ = false;
};

// Clears a flag when the scope ends, also by an exception.
class FlagScope {
public:
    explicit FlagScope(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

std::int64_t ModalRun::Run() {
    // An End that came before Run is taken here: its result returns at once, without a loop run or
    // a disabled owner.
    if (ended_.exchange(false)) return result_;
    bool ended = false;
    {
        FlagScope running(running_);
        // Declared after the flag, so the owner is enabled again before the run stops counting as
        // running.
        DisabledOwner disabled(owner_);
        ended = UiLoop::Current().RunUntil([this] { return ended_.load(); });
    }
    ended_ = false;
    // A run cut short by Quit or a shutdown of the loop gives -1.
    return ended ? result_.load() : -1;
}

void ModalRun::End(std::int64_t result) {
    // Stored before ended_, so the run that sees the flag reads this result.
    result_ = result;
    ended_ = true;
    // Active makes no loop, so ending a run when none is installed has no side effect; the wake
    // lets a sleeping pump check ended_.
    if (auto loop = UiLoop::Active()) loop->Wake();
}

// --- The current loop ---------------------------------------------------------

bool PostMessage(HWND window, unsigned msg, Param wParam, Param lParam) {
    // The shared pointer returned here keeps the loop alive until the call ends, even if another
    // is installed meanwhile; the functions below rely on the same.
    return CurrentShared()->PostMessage(window, msg, std::move(wParam), std::move(lParam));
}

LRESULT SendMessage(HWND window, unsigned msg, Param wParam, Param lParam) {
    return CurrentShared()->SendMessage(window, msg, std::move(wParam), std::move(lParam));
}

bool Invoke(std::function<void()> fn) {
    return CurrentShared()->Invoke(std::move(fn));
}

bool SetTimer(HWND window, unsigned id, unsigned elapseMs) {
    return CurrentShared()->SetTimer(window, id, elapseMs);
}

bool KillTimer(HWND window, unsigned id) {
    return CurrentShared()->KillTimer(window, id);
}

bool IsUiThread() {
    return CurrentShared()->IsUiThread();
}

}  // namespace platform
