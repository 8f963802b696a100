/*
 * Reads the system's name and edition from os-release, and starts the updater while listening on a
 * pipe for its sign of life. The os-release text is parsed into a map from which name and edition
 * are picked, and nothing is cached, so each question reads the file again. For the updater, the
 * write end of the pipe goes to the child, and what arrives at the read end, a byte, the end of
 * the pipe or silence, decides the result.
 */
#include "data/app/SystemInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "data/app/ProgramStart.h"
#include "data/common/FileDescriptor.h"

namespace {

std::string Trim(const std::string& text) {
    // The "\r" takes care of files with CRLF line ends, since getline removes just the "\n".
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Shell-like value: "double quoted" with backslash escapes, 'single quoted'
// as it stands, or bare.
std::string Unquote(const std::string& value) {
    // A lone quote character is its own front and back, so the size test must come first: the
    // length size - 2 below would wrap around for it.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
        return value;
    }
    const std::string inner = value.substr(1, value.size() - 2);
    if (value.front() == '\'') return inner;
    std::string result;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // The backslash is skipped and the character after it copied as it stands: a\"b becomes
        // a"b. A backslash at the very end has nothing to escape and is kept.
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        result += inner[i];
    }
    return result;
}

// The first file that opens is the one used, even if it lacks the wanted keys; the two are never
// merged. No value means that neither opened, which callers keep apart from a file without NAME.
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
        // Split at the first "=", so A=b=c stores "b=c" under A. A key that comes twice keeps its
        // last value.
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

// One byte from fd within the time; 1 read, 0 the pipe closed, -1 no word.
int ReadyByte(int fd, std::chrono::milliseconds wait) {
    // The deadline is fixed once, so signals that interrupt poll or read cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        // Also keeps a negative timeout from poll, which would take it as no limit at all. A wait
        // of zero returns here without looking at the pipe.
        if (left.count() <= 0) return -1;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return -1;
        char byte = 0;
        const ssize_t read = ::read(fd, &byte, 1);
        if (read < 0 && errno == EINTR) continue;
        // poll also wakes when the last write end closes, though just POLLIN is asked for; read
        // then gives 0, and that is how the updater's end is noticed.
        return read == 1 ? 1 : 0;
    }
}

}  // namespace

// The updater takes over from here: this program ends once the updater's
// window shows, and the child is then handed to the system, so it is not
// waited for.
UpdaterStart RunUpdater(const std::string& program, std::chrono::milliseconds wait) {
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
    // write end would hide the updater's end. The child's descriptor 3 is a duplicate without that
    // flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return UpdaterStart::Failed;
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    ChildSetup child;
    child.handedDescriptor = writeEnd.Get();
    child.environment = {std::string(kReadyDescriptorVariable) + "=" + std::to_string(kHandedDescriptor)};
    const bool started = static_cast<bool>(StartProgram(program, {}, child));
    // Must come before the wait: with our copy open, a crashed updater would look like a slow one,
    // StillComing instead of Failed.
    writeEnd.Close();  // only the updater holds it now: its end closes the pipe
    if (!started) return UpdaterStart::Failed;
    switch (ReadyByte(readEnd.Get(), wait)) {
    case 1: return UpdaterStart::Ready;
    case 0: return UpdaterStart::Failed;
    default: return UpdaterStart::StillComing;
    }
}
