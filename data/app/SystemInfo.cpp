#include "data/app/SystemInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "data/common/FileDescriptor.h"

extern char** environ;

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Shell-like value: "double quoted" with backslash escapes, 'single quoted'
// as it stands, or bare.
std::string Unquote(const std::string& value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
        return value;
    }
    const std::string inner = value.substr(1, value.size() - 2);
    if (value.front() == '\'') return inner;
    std::string result;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        result += inner[i];
    }
    return result;
}

std::optional<std::map<std::string, std::string>> ReadOsRelease() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        if (!file) continue;
        std::ostringstream text;
        text << file.rdbuf();
        return ParseOsRelease(text.str());
    }
    return std::nullopt;
}

std::string Lookup(const std::map<std::string, std::string>& release, const char* key) {
    const auto it = release.find(key);
    return it == release.end() ? std::string() : it->second;
}

}  // namespace

std::map<std::string, std::string> ParseOsRelease(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos || equals == 0) continue;
        values[line.substr(0, equals)] = Unquote(line.substr(equals + 1));
    }
    return values;
}

std::string OSNameFrom(const std::map<std::string, std::string>& release) {
    std::string name = Lookup(release, "NAME");
    return name.empty() ? "Linux" : name;
}

std::string OSEditionFrom(const std::map<std::string, std::string>& release) {
    std::string edition = Lookup(release, "VERSION");
    return edition.empty() ? Lookup(release, "VERSION_ID") : edition;
}

std::string GetOSName() {
    const auto release = ReadOsRelease();
    return release ? OSNameFrom(*release) : std::string();
}

std::string GetOSEdition() {
    const auto release = ReadOsRelease();
    return release ? OSEditionFrom(*release) : std::string();
}

std::string ExecutableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path().string();
}

namespace {

// How the child starts: no descriptors of ours (the program's sockets and
// databases stay with it) but the one handed over, as its descriptor 3; no
// blocked signals, SIGPIPE back to its default.
class SpawnSetup {
public:
    explicit SpawnSetup(int handed) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        int keep = 3;
        if (handed >= 0) {
            // Copied above the child's low numbers first, so the move to 3
            // cannot meet a descriptor that is 3 already.
            handedCopy_ = ::fcntl(handed, F_DUPFD_CLOEXEC, 10);
            if (handedCopy_ >= 0) {
                posix_spawn_file_actions_adddup2(&actions_, handedCopy_, kHandedDescriptor);
                keep = kHandedDescriptor + 1;
            }
        }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        posix_spawn_file_actions_addclosefrom_np(&actions_, keep);
#endif
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        if (handedCopy_ >= 0) ::close(handedCopy_);
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // False when the descriptor to hand over could not be copied.
    bool Ready(int handed) const { return handed < 0 || handedCopy_ >= 0; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    int handedCopy_ = -1;
};

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Ours, with the extra entries in place of ours of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& own : extra) replaced |= own.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) entries.push_back(text);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

}  // namespace

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments, const ChildSetup& child) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = ChildEnvironment(child.environment);
    const SpawnSetup setup(child.handedDescriptor);
    if (!setup.Ready(child.handedDescriptor)) return false;
    pid_t pid = 0;
    return ::posix_spawn(&pid, path.c_str(), setup.Actions(), setup.Attributes(), Pointers(argv).data(),
                         Pointers(environment).data()) == 0;
}

namespace {

// One byte from fd within the time; 1 read, 0 the pipe closed, -1 no word.
int ReadyByte(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return -1;
        char byte = 0;
        const ssize_t read = ::read(fd, &byte, 1);
        if (read < 0 && errno == EINTR) continue;
        return read == 1 ? 1 : 0;
    }
}

}  // namespace

// The updater takes over from here: this program ends once the updater's
// window shows, and the child is then handed to the system, so it is not
// waited for.
UpdaterStart RunUpdater(const std::string& program, std::chrono::milliseconds wait) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return UpdaterStart::Failed;
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    ChildSetup child;
    child.handedDescriptor = writeEnd.Get();
    child.environment = {std::string(kReadyDescriptorVariable) + "=" + std::to_string(kHandedDescriptor)};
    const bool started = StartProgram(program, {}, child);
    writeEnd.Close();  // only the updater holds it now: its end closes the pipe
    if (!started) return UpdaterStart::Failed;
    switch (ReadyByte(readEnd.Get(), wait)) {
        case 1: return UpdaterStart::Ready;
        case 0: return UpdaterStart::Failed;
        default: return UpdaterStart::StillComing;
    }
}
