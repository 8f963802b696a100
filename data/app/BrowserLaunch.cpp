#include "data/app/BrowserLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::tolower(c) != prefix[i]) return false;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

// The launcher must not inherit our sockets and database files, must not
// read the terminal, and starts with the signals as a fresh program has them.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        posix_spawnattr_init(&attr_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr_, &none);
        sigset_t reset;
        sigemptyset(&reset);
        sigaddset(&reset, SIGPIPE);
        sigaddset(&reset, SIGCHLD);
        posix_spawnattr_setsigdefault(&attr_, &reset);
        // Its own session: the browser outlives the program and its terminal.
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;  // owns the spawn attributes
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 and the child's id, or the error number.
    int Spawn(const std::string& program, const std::string& url, pid_t& pid) const {
        std::string argv0 = program;
        std::string argv1 = url;
        char* argv[] = {argv0.data(), argv1.data(), nullptr};
        return posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv, environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

// The launcher is not waited for, but its exit is collected so that it
// leaves no zombie behind.
void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the child is collected when the program ends.
    }
}

}  // namespace

bool IsBrowserAddress(std::string_view url) {
    if (HasControlCharacter(url)) return false;
    std::string_view rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    // A host must follow: "https://" alone or "https:///path" opens nothing sensible.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

std::string CBrowserPath::GetDefaultBrowserPath() {
    const char* value = std::getenv("BROWSER");
    if (!value) return {};
    const std::string list = value;
    return list.substr(0, list.find(':'));
}

std::vector<std::string> CBrowserPath::Launchers() const {
    if (fixed_) return launchers_;
    std::vector<std::string> launchers;
    if (std::string chosen = GetDefaultBrowserPath(); !chosen.empty()) launchers.push_back(std::move(chosen));
    launchers.push_back(GetDesktopOpenerPath());
    return launchers;
}

BrowserOpenResult CBrowserPath::Open(const std::string& url) const {
    BrowserOpenResult result;
    if (url.empty()) {
        result.error = "No web address to open.";
        return result;
    }
    if (!IsBrowserAddress(url)) {
        result.error = "Only http:// and https:// web addresses are opened in the browser.";
        return result;
    }
    const SpawnSetup setup;
    std::string failures;
    for (const std::string& launcher : Launchers()) {
        if (launcher.empty()) continue;
        pid_t pid = 0;
        const int error = setup.Spawn(launcher, url, pid);
        if (error == 0) {
            ReapInBackground(pid);
            result.started = true;
            result.launcher = launcher;
            return result;
        }
        failures += (failures.empty() ? "" : "; ") + ("\"" + launcher + "\": " + std::generic_category().message(error));
    }
    result.error = failures.empty() ? "No browser is set up to open web addresses."
                                    : "The browser could not be started (" + failures + ").";
    return result;
}
