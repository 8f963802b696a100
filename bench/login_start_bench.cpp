// From a program's start to its login page on the screen: Lexmora (display,
// error reporter, instance lock, the login frame's update check and guest
// id, the frame, its parts and the page with its bridge, filled from the
// saved accounts) next to a bare WebKitGTK program that shows the same
// login.htm at the same place. A run ends when the page's login button is
// painted; both are started as new processes, so process start, GTK and
// WebKit start-up count for both. Needs a display: run it through
// scripts/with-xvfb. Argument: the number of pairs of runs (15). Prints each
// pair and, at the end, each side's median and their ratio.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Image.h"
#include "platform/Page.h"
#include "platform/gtk/DisplayProbe.h"
#include "platform/gtk/GtkDisplay.h"
#include "service/AccountEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/SampleData.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The login button of the page, left of its text: at the same screen point in both programs.
constexpr platform::Rect kProbe{110, 204, 1, 1};
constexpr std::uint32_t kBrand = 0x2F6FDE;

// Pairs of runs, the two programs in turns, so that a machine that gets
// busier or quieter meanwhile weighs on both alike.
constexpr int kPairs = 15;

std::vector<std::string> g_environment;

bool ButtonShown() {
    static const std::string path =
        (fs::temp_directory_path() / ("login-start-bench-" + std::to_string(::getpid()) + ".png")).string();
    if (!platform::gtk::SaveScreenArea(kProbe, path)) return false;
    const std::uint32_t pixel = platform::Image::LoadPng(path).PixelAt(0, 0) & 0xFFFFFF;
    auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
        return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 16;
    };
    return near(pixel, kBrand, 16) && near(pixel, kBrand, 8) && near(pixel, kBrand, 0);
}

// Starts the program in a process group of its own, waits until the button
// is painted, ends the group and waits until the screen is clear again.
// Seconds from the start, or a negative number when it never showed.
double TimeToLoginPage(const std::vector<std::string>& command) {
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = g_environment;
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const bool started = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    if (!started) return -1;
    double seconds = -1;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (ButtonShown()) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(-pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int i = 0; i < 500 && ButtonShown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return seconds;
}

const std::vector<std::string>& LexmoraCommand() {
    static const std::vector<std::string> command{LEXMORA_PROGRAM};
    return command;
}

const std::vector<std::string>& BareCommand() {
    static const std::vector<std::string> command{
        LEXMORA_BARE_WEBKIT_PAGE,
        platform::FileUrl(fs::path(LEXMORA_PROGRAM).parent_path() / "skin/default/html/login.htm")};
    return command;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = kPairs;
    if (argc > 1) {
        // A count, not the flags of the other benchmarks (which would have run it once).
        char* end = nullptr;
        const long count = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || count < 1 || count > 1000) {
            std::fprintf(stderr, "usage: login_start_bench [number of pairs of runs]\n");
            return 2;
        }
        pairs = static_cast<int>(count);
    }
    if (!platform::gtk::StartGtkDisplay()) {
        std::fprintf(stderr, "login_start_bench: no display; run it through scripts/with-xvfb\n");
        return 1;
    }
    // A service that answers at once, and an update server that is not there.
    auto data = std::make_shared<service::SampleData>();
    service::LocalService local;
    service::RegisterAccountEndpoints(local, data);
    service::RegisterGuestIdEndpoints(local, std::make_shared<service::GuestIds>());
    if (!local.Start()) return 1;
    const fs::path home = fs::temp_directory_path() / ("login-start-bench-" + std::to_string(::getpid()));
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("LEXMORA_", 0) != 0) g_environment.push_back(*e);
    }
    g_environment.push_back("LEXMORA_HOME=" + (home / "data").string());
    g_environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    g_environment.push_back("LEXMORA_SERVICE_URL=" + local.BaseUrl());
    g_environment.push_back("LEXMORA_UPDATE_URL=http://127.0.0.1:9");

    // Untimed first runs: the guest id is fetched once, and the system's caches fill.
    int status = 0;
    if (TimeToLoginPage(LexmoraCommand()) < 0 || TimeToLoginPage(BareCommand()) < 0) {
        std::fprintf(stderr, "login_start_bench: a login page never showed\n");
        status = 1;
    }
    std::vector<double> lexmora;
    std::vector<double> bare;
    std::vector<double> ratios;
    for (int i = 0; i < pairs && status == 0; ++i) {
        double a = 0;
        double b = 0;
        if (i % 2 == 0) {
            a = TimeToLoginPage(LexmoraCommand());
            b = TimeToLoginPage(BareCommand());
        } else {
            b = TimeToLoginPage(BareCommand());
            a = TimeToLoginPage(LexmoraCommand());
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "login_start_bench: a login page never showed\n");
            status = 1;
            break;
        }
        lexmora.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
        std::printf("pair %2d: Lexmora %6.0f ms  bare WebKitGTK %6.0f ms  ratio %.2f\n", i + 1, a * 1000, b * 1000,
                    a / b);
        std::fflush(stdout);
    }
    local.Stop();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    if (status != 0) return status;
    std::printf(
        "median to the login page: Lexmora %.0f ms, bare WebKitGTK %.0f ms; "
        "ratio of the medians %.2f, median ratio of a pair %.2f\n",
        Median(lexmora) * 1000, Median(bare) * 1000, Median(lexmora) / Median(bare), Median(ratios));
    return 0;
}
