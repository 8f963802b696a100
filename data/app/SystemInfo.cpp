/*
 * Reads the system's name from os-release and starts other programs without a shell. For the name,
 * text flows from ReadOsRelease through ParseOsRelease into a map, from which OSNameFrom and
 * OSEditionFrom pick with their fallbacks; nothing is cached, so each call reads the file anew.
 * For a start, RunUpdater finds the program's own folder and hands a path to StartProgram, which
 * spawns it under the conditions set up by SpawnSetup.
 */
#include "data/app/SystemInfo.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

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
        // Steps onto the escaped character, so a\$b gives a$b; a backslash at the very end has
        // nothing to escape and is kept.
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        result += inner[i];
    }
    return result;
}

std::optional<std::map<std::string, std::string>> ReadOsRelease() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        // The first file that opens decides, even when it lacks the wanted keys; the two are not
        // merged.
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
        // The empty test must come before front(). Only the first "=" splits, so a value may hold
        // more of them, and a line starting with "=" has no key. A repeated key keeps its last
        // value.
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
    // When the running executable has been replaced on disk, Linux adds " (deleted)" to this
    // link's text; taking the parent path drops that with the file name.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path().string();
}

namespace {

// How the child starts: no descriptors of ours (the program's sockets and
// databases stay with it), no blocked signals, SIGPIPE back to its default.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Descriptors 0 to 2 stay open for the child. glibc has this call from 2.34 on.
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec, unlike a handled one, so SIGPIPE has to be
        // reset by name.
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        // Without these flags posix_spawn would disregard both signal sets.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> owned{path};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once owned is complete: a growing vector moves its strings and would
    // leave earlier pointers dangling.
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const SpawnSetup setup;
    pid_t child = 0;
    return ::posix_spawn(&child, path.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ) == 0;
}

// The updater takes over from here: this program ends right after, and the
// child is then handed to the system, so it is not waited for.
bool RunUpdater() {
    const std::string folder = ExecutableFolder();
    // Without this test an unknown folder would turn into "/updater" in the root folder.
    if (folder.empty()) return false;
    return StartProgram(folder + "/updater", {});
}
