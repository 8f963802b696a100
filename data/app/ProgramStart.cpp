#include "data/app/ProgramStart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "data/common/FileDescriptor.h"

extern char** environ;

namespace {

// The file actions and attributes of one start.
class SpawnSetup {
public:
    explicit SpawnSetup(const ChildSetup& child) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        if (child.noInput) posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        int firstClosed = STDERR_FILENO + 1;
        if (child.handedDescriptor >= 0) {
            // Copied above the child's low numbers first, so the move to 3
            // cannot meet a descriptor that is 3 already.
            errno = 0;
            handedCopy_ = FileDescriptor(::fcntl(child.handedDescriptor, F_DUPFD_CLOEXEC, 10));
            if (handedCopy_.IsOpen()) {
                posix_spawn_file_actions_adddup2(&actions_, handedCopy_.Get(), kHandedDescriptor);
                firstClosed = kHandedDescriptor + 1;
            } else {
                error_ = errno != 0 ? errno : EBADF;
            }
        }
        // Our sockets and databases stay ours, close-on-exec or not.
        posix_spawn_file_actions_addclosefrom_np(&actions_, firstClosed);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (child.detached) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attributes_, flags);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;  // owns the spawn attributes
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0, or why the setup cannot be used (the handed descriptor could not be copied).
    int Error() const { return error_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    FileDescriptor handedCopy_{-1};
    int error_ = 0;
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

void CollectInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (...) {
        // No thread to spare: the child is collected when the program ends.
    }
}

}  // namespace

ProgramStart StartProgram(const std::string& path, const std::vector<std::string>& arguments, const ChildSetup& child) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = ChildEnvironment(child.environment);
    const SpawnSetup setup(child);
    ProgramStart start;
    if ((start.error = setup.Error()) != 0) return start;
    const auto spawn = child.searchPath ? ::posix_spawnp : ::posix_spawn;
    start.error = spawn(&start.pid, path.c_str(), setup.Actions(), setup.Attributes(), Pointers(argv).data(),
                        Pointers(environment).data());
    if (start.error == 0 && child.detached) CollectInBackground(start.pid);
    return start;
}
