// The memory of the program signed in: Lexmora started against a local
// service with the sample data (a fresh data folder each run), the sample
// pupil signed in on the login page as a pupil does it (typed, Enter), the
// main window shown with its pages loaded; then the proportional set size
// (PSS, shared pages split among their users) of the program and of every
// process it started (the web engine's), summed. Goal: at most 200 MB.
// Pages the family shares with other programs count less the more programs
// map them, so the PSS moves with what else runs (other WebKit programs on
// the machine took up to 90 MB off it); beside it, steady, the family alone:
// every page it holds counted once, shared libraries in full (an upper
// bound; read from /proc/<pid>/pagemap, which shows the pages only to root).
// Needs a display: run it through scripts/with-xvfb. Arguments: the number of
// runs (3) and, optionally, a folder that gets each measured process's
// /proc/<pid>/smaps (<run>-<name>-<pid>.smaps) to see where the memory is.
// Prints each run's processes and, at the end, the median.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Image.h"
#include "platform/gtk/DisplayProbe.h"
#include "platform/gtk/GtkDisplay.h"
#include "service/AccountEndpoints.h"
#include "service/BookChoicePage.h"
#include "service/BookEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/RegisterPage.h"
#include "service/ReviewEndpoints.h"
#include "service/SampleData.h"
#include "service/SiteEndpoints.h"
#include "service/WordBookEndpoints.h"
#include "tests/gtk/x_windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRuns = 3;
// The login frame (at the screen's corner) and its fields; the main window's size.
constexpr int kLoginWidth = 382, kLoginHeight = 290;
constexpr platform::Point kNameField{216, 84}, kPasswordField{216, 129}, kLoginButton{110, 204};
constexpr int kMainWidth = 802, kMainHeight = 502;
constexpr std::uint32_t kBrand = 0x2F6FDE;
// After the main window shows: its pages load and fill.
constexpr auto kSettle = 8s;
constexpr std::uint64_t kPageBytes = 4096;

std::uint32_t ScreenPixel(platform::Point at) {
    static const std::string path =
        (fs::temp_directory_path() / ("memory-bench-" + std::to_string(::getpid()) + ".png")).string();
    if (!platform::gtk::SaveScreenArea({at.x, at.y, 1, 1}, path)) return 0;
    return platform::Image::LoadPng(path).PixelAt(0, 0) & 0xFFFFFF;
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 28) return false;
    }
    return true;
}

bool Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return lexmora_test::RunProgram(args) == 0;
}

void TypeInto(platform::Point field, const std::string& text) {
    lexmora_test::ClickAt(field.x, field.y);
    Xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    Xdotool({"type", "--delay", "50", text});
}

struct Process {
    int pid;
    std::string name;
    long pssKb;
};

long PssKbOf(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return 0;
}

// The process and every one it started, with their PSS.
std::vector<Process> FamilyOf(int root) {
    std::map<int, std::pair<int, std::string>> all;  // pid -> parent, name
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        all[std::stoi(name)] = {parent, text.substr(open + 1, close - open - 1)};
    }
    std::vector<Process> family;
    std::vector<int> todo{root};
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        const auto found = all.find(pid);
        if (found == all.end()) continue;
        family.push_back({pid, found->second.second, PssKbOf(pid)});
        for (const auto& [child, info] : all) {
            if (info.first == pid) todo.push_back(child);
        }
    }
    return family;
}

// The physical pages a process holds; empty when they are not shown to us.
std::set<std::uint64_t> ResidentPages(int pid) {
    std::set<std::uint64_t> pages;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int pagemap = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return pages;
    std::vector<std::uint64_t> entries(4096);
    std::string line;
    while (std::getline(maps, line)) {
        std::uint64_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64, &from, &to) != 2) continue;
        for (std::uint64_t page = from / kPageBytes; page < to / kPageBytes;) {
            const std::size_t count = std::min<std::uint64_t>(entries.size(), to / kPageBytes - page);
            const ssize_t got = ::pread(pagemap, entries.data(), count * sizeof(std::uint64_t),
                                        static_cast<off_t>(page * sizeof(std::uint64_t)));
            if (got <= 0) break;
            for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(std::uint64_t); ++i) {
                const std::uint64_t frame = entries[i] & ((std::uint64_t{1} << 55) - 1);
                if ((entries[i] >> 63) != 0 && frame != 0) pages.insert(frame);
            }
            page += static_cast<std::uint64_t>(got) / sizeof(std::uint64_t);
        }
    }
    ::close(pagemap);
    return pages;
}

// Read as a stream: /proc's files tell a size of 0.
void KeepSmaps(const Process& process, const fs::path& folder, int run) {
    std::ifstream maps("/proc/" + std::to_string(process.pid) + "/smaps");
    std::ofstream(folder / (std::to_string(run) + "-" + process.name + "-" + std::to_string(process.pid) + ".smaps"))
        << maps.rdbuf();
}

struct Memory {
    double pss = -1;              // MB; negative when the main window never showed
    std::optional<double> alone;  // MB, when the pages are shown to us
};

// One run: the program started, the pupil signed in, the memory read. With
// a smaps folder, the processes' maps are kept there.
Memory SignedInMemory(const fs::path& home, const std::vector<std::string>& environment, int run,
                      const std::optional<fs::path>& smaps) {
    std::vector<std::string> env = environment;
    env.push_back("LEXMORA_HOME=" + (home / "data").string() + "/");
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "share").string());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = LEXMORA_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], nullptr, &attributes, argv, envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    if (!started) return {};

    Memory memory;
    const bool login = lexmora_test::WaitOnClock(
        [] {
            return lexmora_test::VisibleWindowOfSize("Quorvel", kLoginWidth, kLoginHeight) &&
                   Near(ScreenPixel(kLoginButton), kBrand);
        },
        60s);
    if (login) {
        TypeInto(kNameField, "pupil");
        TypeInto(kPasswordField, "lexmora");
        Xdotool({"key", "--clearmodifiers", "Return"});
    }
    if (login &&
        lexmora_test::WaitOnClock(
            [] { return lexmora_test::VisibleWindowOfSize("Quorvel", kMainWidth, kMainHeight).has_value(); }, 60s)) {
        std::this_thread::sleep_for(kSettle);
        memory.pss = 0;
        std::set<std::uint64_t> pages;
        for (const Process& process : FamilyOf(pid)) {
            std::printf("  %6d %-18s %8.1f MB\n", process.pid, process.name.c_str(), process.pssKb / 1024.0);
            memory.pss += process.pssKb / 1024.0;
            pages.merge(ResidentPages(process.pid));
            if (smaps) KeepSmaps(process, *smaps, run);
        }
        if (!pages.empty()) memory.alone = static_cast<double>(pages.size() * kPageBytes) / (1024.0 * 1024.0);
    }
    ::kill(-pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    lexmora_test::WaitOnClock([&] { return ::kill(-pid, 0) != 0; }, 10s);
    ::kill(-pid, SIGKILL);
    return memory;
}

void PrintMedian(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.1f MB (%.1f to %.1f MB over %zu runs; aim: at most 200 MB)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = kRuns;
    if (argc > 1) {
        // A count, not the flags of the other benchmarks (which would have run it once).
        char* end = nullptr;
        const long count = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || count < 1 || count > 1000) {
            std::fprintf(stderr, "usage: memory_bench [number of runs] [folder for smaps]\n");
            return 2;
        }
        runs = static_cast<int>(count);
    }
    std::optional<fs::path> smaps;
    if (argc > 2) {
        smaps = fs::path(argv[2]);
        fs::create_directories(*smaps);
    }
    // The program's environment as it was given to us: what our own display
    // sets for itself is not passed on, the program sets it for itself.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("LEXMORA_", 0) != 0) environment.push_back(*e);
    }
    if (!platform::gtk::StartGtkDisplay()) {
        std::fprintf(stderr, "memory_bench: no display; run it through scripts/with-xvfb\n");
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("memory-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "sample");
    fs::copy(service::SampleData::BuiltInFolder(), root / "sample", fs::copy_options::recursive);
    auto data = std::make_shared<service::SampleData>(root / "sample");
    service::LocalService local;
    service::RegisterAccountEndpoints(local, data);
    service::RegisterBookEndpoints(local, data);
    service::RegisterBookChoicePage(local, data);
    service::RegisterWordBookEndpoints(local);
    service::RegisterGuestIdEndpoints(local, std::make_shared<service::GuestIds>());
    service::RegisterRegistrationPage(local, data);
    service::RegisterSiteEndpoints(local);
    service::RegisterReviewEndpoints(local, data);
    service::LocalService::Options options;
    options.fileRoot = data->FilesFolder();
    if (!local.Start(options)) return 1;

    const std::string base = local.BaseUrl();
    for (const std::string& entry :
         {"LEXMORA_SERVICE_URL=" + base, "LEXMORA_FILE_URL=" + local.FileUrl(), "LEXMORA_MAKER_URL=" + base,
          "LEXMORA_PRODUCT_URL=" + base, "LEXMORA_MEDIA_URL=" + local.FileUrl() + "/media",
          std::string("LEXMORA_UPDATE_URL=http://127.0.0.1:9")}) {
        environment.push_back(entry);
    }

    std::vector<double> totals, alone;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        std::printf("run %d:\n", i + 1);
        const Memory memory = SignedInMemory(root / ("home" + std::to_string(i)), environment, i + 1, smaps);
        if (memory.pss < 0) {
            std::fprintf(stderr, "memory_bench: the main window never showed\n");
            status = 1;
            break;
        }
        std::printf("  total %.1f MB", memory.pss);
        if (memory.alone) std::printf(", alone %.1f MB", *memory.alone);
        std::printf("\n");
        std::fflush(stdout);
        totals.push_back(memory.pss);
        if (memory.alone) alone.push_back(*memory.alone);
    }
    local.Stop();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (status != 0) return status;
    PrintMedian("PSS of the program signed in, main window shown, with its processes", totals);
    if (alone.size() == totals.size()) PrintMedian("the same, each of its pages counted once (as if alone)", alone);
    return 0;
}
