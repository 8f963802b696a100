#include "data/audio/SoundFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "data/audio/PlayerError.h"

namespace fs = std::filesystem;

namespace {

// A folder made by one process; only that process removes it.
class OwnedFolder {
public:
    OwnedFolder(fs::path path, pid_t owner) : path_(std::move(path)), owner_(owner) {}
    ~OwnedFolder() {
        if (::getpid() != owner_) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    const fs::path& Path() const { return path_; }
    pid_t Owner() const { return owner_; }

private:
    fs::path path_;
    pid_t owner_;
};

fs::path BaseFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::error_code error;
        if (fs::is_directory(runtime, error)) return runtime;
    }
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : temp;
}

std::unique_ptr<OwnedFolder> MakeFolder() {
    std::string pattern = (BaseFolder() / "lexmora-sound-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw PlayerError(PlayerFailure::File, "cannot make a folder for sounds in " + BaseFolder().string() + " (" +
                                                   std::strerror(errno) + ")");
    }
    // mkdtemp's mode passes through the umask; the folder is ours alone either way.
    ::chmod(pattern.c_str(), S_IRWXU);
    return std::make_unique<OwnedFolder>(pattern, ::getpid());
}

}  // namespace

fs::path SoundFolder() {
    static std::mutex mutex;
    static std::unique_ptr<OwnedFolder> folder;  // removed when the process exits
    std::lock_guard lock(mutex);
    if (!folder || folder->Owner() != ::getpid()) {
        auto made = MakeFolder();
        folder = std::move(made);  // a parent's folder is let go, not removed
    }
    return folder->Path();
}
