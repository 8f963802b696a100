#pragma once
// Helpers of the real-window tests: the pointer and keyboard through
// xdotool, waiting on the UI loop, and where artifacts go. A test waits for
// a condition, never for a time: a window painted (WaitUntilPainted), the
// input sent so far handled (HandleInputSoFar: with what came after it, it
// shows that a click did nothing), a focus given as a window manager gives
// it; what happens inside another window's modal loop is a PupilThread's.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "platform/gtk/DisplayProbe.h"

extern char** environ;

namespace lexmora_test {

// Runs a program with its arguments, without a shell, doing `meanwhile`
// between looks at it; its exit status, or -1 when it could not run or had
// to be stopped after the time limit.
inline int RunProgramWhile(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                           const std::function<void()>& meanwhile) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        meanwhile();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program and waits for it; its exit status or -1 (RunProgramWhile).
inline int RunProgram(const std::vector<std::string>& args,
                      std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return RunProgramWhile(args, limit, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

// Runs a program while the UI loop goes on handling events, as the program
// does while a user types: xdotool maps a character missing from the
// keyboard to a spare key only for the moment it presses it, so the
// window must read the key while the mapping lasts. Its exit status or -1.
inline int RunProgramLooping(const std::vector<std::string>& args,
                             std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return RunProgramWhile(
        args, limit, [] { platform::UiLoop::Current().RunUntil([] { return false; }, std::chrono::milliseconds(10)); });
}

// Types the text into the window that has the keyboard focus.
inline bool TypeText(const std::string& text) {
    return RunProgramLooping({"xdotool", "type", "--delay", "60", text}) == 0;
}

// What a program writes to its standard output; with evenOnFailure, also
// what it wrote before it failed.
inline std::string ProgramOutputOf(const std::vector<std::string>& args, bool evenOnFailure) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lexmora-output-XXXXXX").string();
    char* path = pattern.data();
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    std::string output;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (evenOnFailure || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            std::ifstream in(path);
            output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    unlink(path);
    return output;
}

// What a program writes to its standard output (for xprop and xdotool's
// queries); empty when it failed.
inline std::string ProgramOutput(const std::vector<std::string>& args) {
    return ProgramOutputOf(args, false);
}

// xdotool with these arguments; true when it succeeded.
inline bool Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return RunProgram(args) == 0;
}

// Moves the pointer to the screen point, then runs the further xdotool
// commands there. It first goes to the screen's corner, because a --sync
// move to where the pointer already is would wait for a motion that never comes.
inline bool PointerAt(int x, int y, std::vector<std::string> then = {}) {
    std::vector<std::string> args = {"mousemove",      "0", "0", "mousemove", "--sync", std::to_string(x),
                                     std::to_string(y)};
    args.insert(args.end(), then.begin(), then.end());
    return Xdotool(args);
}

inline bool ClickAt(int x, int y) {
    return PointerAt(x, y, {"click", "1"});
}

// Runs the UI loop until done() or the time is up.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return platform::UiLoop::Current().RunUntil(done, limit);
}

// Runs the UI loop until everything posted so far has been handled: a post
// of its own comes after them.
inline bool HandlePostsSoFar() {
    struct Marker : platform::MessageWindow {
        bool seen = false;
        platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
            if (msg == platform::WM_USER + 901) seen = true;
            return MessageWindow::OnMessage(msg, w, l);
        }
    } marker;
    platform::PostMessage(marker.Handle(), platform::WM_USER + 901);
    return WaitFor([&] { return marker.seen; });
}

// Runs the UI loop until the clicks and keys sent so far, and what they
// posted, have been handled: to show that one did nothing.
inline bool HandleInputSoFar() {
    return platform::gtk::HandleDisplayEventsSoFar(std::chrono::seconds(5)) && HandlePostsSoFar();
}

// Gives the X window the keyboard focus, as a window manager does with a
// window that opens. Without one, Xvfb gives the keys to the window under
// the pointer, so the pointer is first moved off every window. Any thread.
inline bool GiveFocusTo(unsigned long xWindow) {
    return xWindow != 0 && Xdotool({"mousemove", "1270", "1015"}) &&
           Xdotool({"windowfocus", "--sync", std::to_string(xWindow)});
}

// The same for a window's toplevel; UI thread.
inline bool GiveFocus(const platform::MessageWindow& toplevel) {
    return GiveFocusTo(platform::gtk::XWindowOf(toplevel));
}

// The pupil's hands on a thread of their own, for what happens while a
// window runs a modal loop: the thread asks the UI thread what it needs to
// know (UiWaitFor, platform::Invoke) and types and clicks with xdotool.
// It is waited for with the UI loop running, which its questions need.
class PupilThread {
public:
    explicit PupilThread(std::function<void()> hands)
        : thread_([this, hands = std::move(hands)] {
              hands();
              done_ = true;
              if (auto loop = platform::UiLoop::Active()) loop->Wake();
          }) {}
    ~PupilThread() { Join(); }
    PupilThread(const PupilThread&) = delete;
    PupilThread& operator=(const PupilThread&) = delete;

    // False when the hands were not done within the time.
    bool Join(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        if (!thread_.joinable()) return true;
        const bool ended = WaitFor([this] { return done_.load(); }, limit);
        thread_.join();
        return ended;
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// From the pupil's thread: asks the UI thread until the condition holds or
// the time is up.
inline bool UiWaitFor(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool holds = false;
        platform::Invoke([&] { holds = condition(); });
        if (holds) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Rests the mouse at the screen point and waits for the tip there, painted:
// first off every window until no tip shows, so the tip that comes is this
// point's and not one left from before. A window that chooses its tip as
// the mouse moves (a chart's lumps) says with tipChosen when it has; a move
// after it starts the toolkit's wait for the tip, which a window that has
// just begun to ask for tips may miss, so the mouse nudges on, as a hand
// does, until the tip shows. Its text, or nullopt when none came.
inline std::optional<std::string> ToolTipAt(int x, int y, const std::function<bool()>& tipChosen = {},
                                            std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    using platform::gtk::CurrentToolTip;
    PointerAt(1270, 1015);
    if (!WaitFor([] { return !CurrentToolTip().has_value(); }, limit)) return std::nullopt;
    PointerAt(x, y);
    if (tipChosen && !WaitFor(tipChosen, limit)) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int nudge = 0;; ++nudge) {
        Xdotool({"mousemove_relative", "--sync", "--", nudge % 2 == 0 ? "1" : "-1", "0"});
        if (WaitFor([] { return CurrentToolTip().has_value(); }, std::chrono::milliseconds(1500))) break;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
    platform::gtk::WaitUntilToolTipPainted(limit);
    const auto tip = CurrentToolTip();
    return tip ? std::optional<std::string>(tip->text) : std::nullopt;
}

// Where the tests leave what a person may want to look at.
inline std::filesystem::path ArtifactFolder() {
    const char* folder = std::getenv("LEXMORA_ARTIFACTS");
    std::filesystem::path path = folder && *folder ? folder : "artifacts";
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace lexmora_test
